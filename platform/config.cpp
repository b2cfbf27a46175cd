/*
 * Keeps one process-wide Config behind a mutex: Configure replaces it, and CurrentConfig returns a
 * copy taken under the lock.
 */
#include "platform/config.h"

#include <mutex>

namespace platform {
namespace {

std::mutex g_lock;

Config& Current() {
    static Config config;
    return config;
}

} // namespace

void Configure(const Config& config) {
    std::lock_guard<std::mutex> guard(g_lock);
    Current() = config;
}

Config CurrentConfig() {
    std::lock_guard<std::mutex> guard(g_lock);
    return Current();
}

} // namespace platform

/*
 * Fills the buffer with random bytes from the kernel's getrandom. It loops over partial reads and
 * retries interrupted calls, and returns false on any other error.
 */
#include "platform/random.h"

#include <cerrno>
#include <cstdint>
#include <sys/random.h>

namespace platform {

bool FillRandom(void* bytes, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(bytes);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::getrandom(out + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace platform

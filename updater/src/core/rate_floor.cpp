#include "updater/src/core/rate_floor.h"

#include <algorithm>

namespace {

// Samples per window: the window's start is known to 1/32 of its length, and
// the memory stays bounded however fast the bytes come.
constexpr int kSamplesPerWindow = 32;

} // namespace

RateFloor::RateFloor(unsigned long long bytesPerSecond, std::chrono::milliseconds window)
    : m_floorBytes(static_cast<long long>(
          bytesPerSecond * static_cast<unsigned long long>(std::max<long long>(window.count(), 0)) /
          1000)),
      m_window(window), m_step(std::max<std::chrono::milliseconds>(window / kSamplesPerWindow,
                                                                   std::chrono::milliseconds(1))) {}

void RateFloor::Begin(Clock::time_point now, long long received) {
    m_begun = now;
    m_samples.clear();
    m_samples.push_back({now, received});
}

bool RateFloor::Keeps(Clock::time_point now, long long received) {
    if (m_floorBytes <= 0 || m_window.count() <= 0) {
        return true;
    }
    if (m_samples.empty()) {
        Begin(now, received);
    }
    if (now - m_samples.back().at >= m_step) {
        m_samples.push_back({now, received});
    }
    // Keep exactly one sample at or before the window's start: the count the
    // window is measured from.
    const Clock::time_point windowStart = now - m_window;
    while (m_samples.size() > 1 && m_samples[1].at <= windowStart) {
        m_samples.pop_front();
    }
    if (now - m_begun < m_window) {
        return true;
    }
    return received - m_samples.front().received >= m_floorBytes;
}

// The slowest a transfer may go: at least `bytesPerSecond` on average over
// every stretch of `window` once the transfer has lasted that long. A server
// that sends a byte just before each silence would otherwise hold a download
// for ever. The caller feeds it the running count with the time it was
// reached; the clock is the caller's, so that tests can play the time.
#pragma once

#include <chrono>
#include <deque>

class RateFloor {
public:
    using Clock = std::chrono::steady_clock;

    // A zero `bytesPerSecond` or window lets every transfer through.
    RateFloor(unsigned long long bytesPerSecond, std::chrono::milliseconds window);

    // The transfer (re)starts at `now` with `received` bytes already there
    // (a resumed download counts only what arrives from here on).
    void Begin(Clock::time_point now, long long received);

    // The count at `now`. False once the last window brought less than the
    // floor.
    bool Keeps(Clock::time_point now, long long received);

    long long FloorBytes() const { return m_floorBytes; }

private:
    struct Sample {
        Clock::time_point at;
        long long received;
    };

    long long m_floorBytes; // the least one window must bring
    std::chrono::milliseconds m_window;
    std::chrono::milliseconds m_step; // the samples' spacing
    Clock::time_point m_begun;
    std::deque<Sample> m_samples; // oldest first; the first at or before now - window
};

// The one way to stop work that runs on another thread. The side that no longer
// wants the work done (the user aborted the wait, the window is closing, the
// program exits) sets the flag once; the work reads it between its chunks (the
// transports check it on every read and every progress report) and gives up
// at the next one. Sleeps taken through the flag end as soon as it is set, so
// no wait of a worker outlives a cancellation.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sr {

class CancelFlag {
public:
    CancelFlag() = default;
    CancelFlag(const CancelFlag&) = delete;
    CancelFlag& operator=(const CancelFlag&) = delete;

    // Sets the flag for good and wakes every sleep taken through it.
    void Cancel();
    bool IsSet() const { return m_set.load(std::memory_order_acquire); }

    // Sleeps for `duration`, or until the flag is set; false when the flag is
    // set (before or during the sleep).
    bool SleepFor(std::chrono::milliseconds duration) const;
    // The same up to a point in time.
    bool SleepUntil(std::chrono::steady_clock::time_point end) const;

    // A flag that nobody sets, for callers whose work can't be cancelled.
    static const CancelFlag& Never();

private:
    std::atomic<bool> m_set{false};
    mutable std::mutex m_lock;
    mutable std::condition_variable m_wake;
};

} // namespace sr

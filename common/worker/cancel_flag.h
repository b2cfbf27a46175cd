// The one way to stop work that runs on another thread. The side that no longer
// wants the work done (the user aborted the wait, the window is closing, the
// program exits) sets the flag once; the work reads it between its chunks (the
// transports check it on every read and every progress report) and gives up
// at the next one. Sleeps taken through the flag end as soon as it is set, so
// no wait of a worker outlives a cancellation.
//
// Work that ends in one step the player must be able to rely on (replacing a
// folder, say) takes that step through CommitUnlessCancelled: the step and the
// cancellation exclude each other, so an owner whose Cancel() returned false
// knows that the step never happened and never will, and one whose Cancel()
// returned true knows that it has happened completely.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace sr {

class CancelFlag {
public:
    CancelFlag() = default;
    CancelFlag(const CancelFlag&) = delete;
    CancelFlag& operator=(const CancelFlag&) = delete;

    // Sets the flag for good and wakes every sleep taken through it. Waits while
    // a commit is under way; true when the work had already committed.
    bool Cancel();
    bool IsSet() const { return m_set.load(std::memory_order_acquire); }

    // How a commit went: never begun because the flag was set first, or begun
    // and then failed or done. A step that failed counts as committed all the
    // same: it may have changed something.
    enum class Commit { kCancelledFirst, kFailed, kDone };

    // Worker side: runs `commit` unless the flag is set, and keeps Cancel()
    // waiting until it has returned.
    Commit CommitUnlessCancelled(const std::function<bool()>& commit) const;
    bool Committed() const { return m_committed.load(std::memory_order_acquire); }

    // Sleeps for `duration`, or until the flag is set; false when the flag is
    // set (before or during the sleep).
    bool SleepFor(std::chrono::milliseconds duration) const;
    // The same up to a point in time.
    bool SleepUntil(std::chrono::steady_clock::time_point end) const;

    // A flag that nobody sets, for callers whose work can't be cancelled.
    static const CancelFlag& Never();

private:
    std::atomic<bool> m_set{false};
    mutable std::atomic<bool> m_committed{false};
    mutable std::mutex m_lock;
    mutable std::mutex m_commitLock; // held by a commit and by Cancel()
    mutable std::condition_variable m_wake;
};

} // namespace sr

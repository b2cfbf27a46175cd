/*
 * A one-way cancel flag: Cancel and CommitUnlessCancelled both take the commit lock, so a commit
 * runs wholly before the flag is set or never, and Cancel wakes sleepers through the condition
 * variable.
 */
#include "common/worker/cancel_flag.h"

namespace sr {

bool CancelFlag::Cancel() {
    std::lock_guard<std::mutex> commit(m_commitLock);
    {
        // Under the lock, so that a sleeper between its check and its wait
        // can't miss the wake-up.
        std::lock_guard<std::mutex> guard(m_lock);
        m_set.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
    return Committed();
}

CancelFlag::Commit CancelFlag::CommitUnlessCancelled(const std::function<bool()>& commit) const {
    std::lock_guard<std::mutex> guard(m_commitLock);
    if (IsSet()) {
        return Commit::kCancelledFirst;
    }
    // Set before commit runs, so a step that fails midway still makes Cancel() report it as
    // committed.
    m_committed.store(true, std::memory_order_release);
    return commit() ? Commit::kDone : Commit::kFailed;
}

bool CancelFlag::SleepFor(std::chrono::milliseconds duration) const {
    return SleepUntil(std::chrono::steady_clock::now() + duration);
}

bool CancelFlag::SleepUntil(std::chrono::steady_clock::time_point end) const {
    std::unique_lock<std::mutex> guard(m_lock);
    // wait_until yields the predicate's value, so true means the deadline passed with the flag
    // still clear.
    return !m_wake.wait_until(guard, end, [this] { return IsSet(); });
}

const CancelFlag& CancelFlag::Never() {
    static const CancelFlag never;
    return never;
}

} // namespace sr

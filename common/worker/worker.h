// The base of every worker thread: a joinable wxThread that holds its link to
// the owner and the stopwatch of its minimum duration. A job derives from it
// (through sr::Job, which types its notices), does its work in Entry(), and
// reports only through its notices; it never names a window and never writes
// the process-wide error state: a failure's code travels in the notice.
//
// Exactly one JobOwner starts, owns and joins each worker. The kit also keeps
// the links of the workers that are running, so that the program's exit can
// ask them all to stop and wait until they have ended before it cleans the
// libraries up under their feet (see NetworkScope).
#pragma once

#include "common/worker/owner_link.h"

#include <any>
#include <atomic>
#include <chrono>
#include <memory>
#include <wx/thread.h>

namespace sr {

class Worker : public wxThread {
public:
    ~Worker() override;

    // Asks every running worker to stop (their links' cancel flags).
    static void CancelAll();
    // Waits until every worker's thread has left its work, at most `limit`;
    // false on the limit. The owners join them.
    static bool WaitForAll(std::chrono::milliseconds limit);

    // Whether the thread has left Entry() (its last notice is queued).
    bool HasEnded() const { return m_ended.load(std::memory_order_acquire); }

protected:
    // `minimumMs`: the shortest time from construction to the final notice, so
    // that the owner's wait dialog never just flashes up and vanishes; a
    // negative value means the settings' workerMinimumMs as it is now.
    Worker(std::shared_ptr<OwnerLink> owner, int minimumMs);

    // Set when the owner gave up; the work should end at the next chunk.
    const CancelFlag& Cancellation() const { return m_owner->Cancellation(); }

    // Sleeps until the minimum duration has passed since construction; ends at
    // once when the owner gave up, since nobody waits for the answer then.
    void WaitOutMinimum() const;

    // Posts one notice to the owner (dropped once the owner detached).
    void Post(int eventId, std::any notice) const;

    // Releases what the thread's libraries keep per thread (OpenSSL's error
    // queue, used through libcurl and the digest) and tells the kit and the
    // owner that the work has ended.
    void OnExit() final;

private:
    std::shared_ptr<OwnerLink> m_owner;
    std::atomic<bool> m_listed{true}; // still among the running workers
    std::atomic<bool> m_ended{false};
    std::chrono::steady_clock::time_point m_minimumEnd;
};

} // namespace sr

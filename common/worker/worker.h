// The base of every worker thread: a detached wxThread that owns its link to
// the owner, the stopwatch of its minimum duration and its clean-up. A worker
// derives from it, does its work in Entry(), and reports only through
// Notify(); it never names a window.
//
// The kit also knows every worker that is running, so that the program's exit
// can ask them all to stop and wait until they have ended before it cleans
// the libraries up under their feet (see NetworkScope).
#pragma once

#include "common/worker/owner_link.h"

#include <chrono>
#include <memory>
#include <wx/thread.h>

namespace sr {

class Worker : public wxThread {
public:
    // Starts a worker made with new; the kit owns it from here on and deletes it
    // after its thread has ended (joined at the next Start or WaitForAll, so no
    // thread is still inside the toolkit's code when the program exits).
    // When the thread can't be started it deletes the worker, records
    // application error 0x55 and logs the error record "Can't create thread!"
    // (which the user sees), and returns false.
    static bool Start(Worker* worker);

    // Asks every running worker to stop (their links' cancel flags).
    static void CancelAll();
    // Waits until every worker has ended, at most `limit`, then joins and
    // deletes them; false on the limit.
    static bool WaitForAll(std::chrono::milliseconds limit);

protected:
    // `minimumMs`: the shortest time from construction to the final notice, so
    // that the owner's wait dialog never just flashes up and vanishes; a
    // negative value means the settings' workerMinimumMs as it is now.
    Worker(std::shared_ptr<OwnerLink> owner, int minimumMs);
    ~Worker() override;

    // Set when the owner gave up; the work should end at the next chunk.
    const CancelFlag& Cancellation() const { return m_owner->Cancellation(); }

    // Sleeps until the minimum duration has passed since construction; ends at
    // once when the owner gave up, since nobody waits for the answer then.
    void WaitOutMinimum() const;

    // Queues one notification to the owner (dropped once the owner detached).
    void Notify(int eventId, const WorkerNotice& notice) const;
    // The same with an event of the worker's own type, made with new.
    void Notify(wxThreadEvent* event, const WorkerNotice& notice) const;

    // Releases what the thread's libraries keep per thread (OpenSSL's error
    // queue, used through libcurl and the digest) and hands the ended worker to
    // the kit for joining.
    void OnExit() final;

private:
    // Joins and deletes the workers whose threads have ended.
    static void ReapEnded();

    std::shared_ptr<OwnerLink> m_owner;
    bool m_listed = true; // still among the running workers
    std::chrono::steady_clock::time_point m_minimumEnd;
};

} // namespace sr

/*
 * Tracks the owner links of running worker threads in one process-wide multiset, guarded by a
 * mutex, so that the exit can cancel them all and wait until the set is empty. A link is added in
 * the constructor and removed once: in OnExit on the worker thread, or in the destructor when the
 * thread never ran.
 */
#include "common/worker/worker.h"

#include "common/crypt/crypto_library.h"
#include "common/settings.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

namespace sr {
namespace {

// The links of the workers whose threads are still at work, for the exit.
struct Running {
    std::mutex lock;
    std::condition_variable gone;
    std::multiset<std::shared_ptr<OwnerLink>> links;
};

Running& TheRunning() {
    static Running running;
    return running;
}

} // namespace

Worker::Worker(std::shared_ptr<OwnerLink> owner, int minimumMs)
    : wxThread(wxTHREAD_JOINABLE), m_owner(std::move(owner)),
      m_minimumEnd(std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(
                       minimumMs >= 0 ? minimumMs : Settings::Get().timings.workerMinimumMs)) {
    Running& running = TheRunning();
    std::lock_guard<std::mutex> guard(running.lock);
    running.links.insert(m_owner);
}

Worker::~Worker() {
    // A worker whose thread never ran (Run() failed) never reached OnExit.
    if (!m_listed.load()) {
        return;
    }
    Running& running = TheRunning();
    {
        std::lock_guard<std::mutex> guard(running.lock);
        // Erases one entry found by value, so only this worker's copy of the link goes.
        running.links.erase(running.links.find(m_owner));
    }
    running.gone.notify_all();
}

void Worker::CancelAll() {
    Running& running = TheRunning();
    std::lock_guard<std::mutex> guard(running.lock);
    for (const auto& link : running.links) {
        link->Cancel();
    }
}

bool Worker::WaitForAll(std::chrono::milliseconds limit) {
    Running& running = TheRunning();
    std::unique_lock<std::mutex> guard(running.lock);
    // The predicate absorbs spurious wakeups; the result is false only when the limit passed with
    // links still listed.
    return running.gone.wait_for(guard, limit, [&] { return running.links.empty(); });
}

void Worker::WaitOutMinimum() const {
    Cancellation().SleepUntil(m_minimumEnd);
}

void Worker::Post(int eventId, std::any notice) const {
    m_owner->Post(eventId, std::move(notice));
}

void Worker::OnExit() {
    // What libcrypto keeps for this thread, if this program opened it.
    if (const CryptoLibrary* crypto = LoadedCrypto()) {
        crypto->thread_stop();
    }
    Running& running = TheRunning();
    {
        std::lock_guard<std::mutex> guard(running.lock);
        running.links.erase(running.links.find(m_owner));
        // Cleared under the lock so that the destructor won't erase the link a second time.
        m_listed = false;
    }
    m_ended.store(true, std::memory_order_release);
    running.gone.notify_all();
}

} // namespace sr

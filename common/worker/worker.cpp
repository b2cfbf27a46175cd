#include "common/worker/worker.h"

#include "common/settings.h"

#include <condition_variable>
#include <mutex>
#include <openssl/crypto.h>
#include <set>
#include <utility>
#include <vector>
#include <wx/log.h>
#include "common/app_error.h"

namespace sr {
namespace {

// The links of the workers whose threads are still at work, for the exit.
struct Running {
    std::mutex lock;
    std::condition_variable gone;
    std::multiset<std::shared_ptr<OwnerLink>> links;
    std::vector<Worker*> legacyEnded; // TRANSITION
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
        running.links.erase(running.links.find(m_owner));
    }
    running.gone.notify_all();
}

namespace {
// TRANSITION: joins and deletes the fire-and-forget workers that have ended.
void ReapLegacy() {
    std::vector<Worker*> ended;
    {
        Running& running = TheRunning();
        std::lock_guard<std::mutex> guard(running.lock);
        ended.swap(running.legacyEnded);
    }
    for (Worker* worker : ended) {
        worker->Wait(wxTHREAD_WAIT_BLOCK);
        delete worker;
    }
}
} // namespace

bool Worker::Start(Worker* worker) {
    ReapLegacy();
    worker->m_legacy = true;
    if (worker->Run() == wxTHREAD_NO_ERROR) {
        return true;
    }
    delete worker;
    SetAppError(kErrThreadNotCreated, wxString());
    wxLogError("Can't create thread!");
    return false;
}

void Worker::Notify(wxThreadEvent* event, const WorkerNotice& notice) const {
    m_owner->Notify(event, notice);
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
    bool all = false;
    {
        std::unique_lock<std::mutex> guard(running.lock);
        all = running.gone.wait_for(guard, limit, [&] { return running.links.empty(); });
    }
    ReapLegacy();
    return all;
}

void Worker::WaitOutMinimum() const {
    Cancellation().SleepUntil(m_minimumEnd);
}

void Worker::Notify(int eventId, const WorkerNotice& notice) const {
    m_owner->Notify(eventId, notice);
}

void Worker::OnExit() {
    OPENSSL_thread_stop();
    Running& running = TheRunning();
    {
        std::lock_guard<std::mutex> guard(running.lock);
        running.links.erase(running.links.find(m_owner));
        m_listed = false;
        if (m_legacy) {
            running.legacyEnded.push_back(this);
        }
    }
    m_ended.store(true, std::memory_order_release);
    running.gone.notify_all();
}

} // namespace sr

#include "common/worker/worker.h"

#include "common/app_error.h"
#include "common/settings.h"

#include <condition_variable>
#include <mutex>
#include <openssl/crypto.h>
#include <set>
#include <utility>
#include <vector>
#include <wx/log.h>

namespace sr {
namespace {

// The links of the workers that run, for the exit, and the workers whose
// threads have ended but are not joined yet. The threads are joinable: a
// detached thread still runs the toolkit's exit code after its object is gone,
// and a program that ends at that moment crashes in it.
struct Running {
    std::mutex lock;
    std::condition_variable gone;
    std::multiset<std::shared_ptr<OwnerLink>> links;
    std::vector<Worker*> ended;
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
    Running& running = TheRunning();
    {
        std::lock_guard<std::mutex> guard(running.lock);
        if (!m_listed) {
            return;
        }
        running.links.erase(running.links.find(m_owner));
    }
    running.gone.notify_all();
}

void Worker::ReapEnded() {
    std::vector<Worker*> ended;
    {
        Running& running = TheRunning();
        std::lock_guard<std::mutex> guard(running.lock);
        ended.swap(running.ended);
    }
    for (Worker* worker : ended) {
        // The thread has left OnExit, so this returns as soon as it is gone.
        worker->Wait(wxTHREAD_WAIT_BLOCK);
        delete worker;
    }
}

bool Worker::Start(Worker* worker) {
    ReapEnded();
    if (worker->Run() == wxTHREAD_NO_ERROR) {
        return true;
    }
    // Run() failed, so the thread never started and never reaches OnExit.
    delete worker;
    SetAppError(kErrThreadNotCreated, wxString());
    wxLogError("Can't create thread!");
    return false;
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
    bool allEnded = false;
    {
        std::unique_lock<std::mutex> guard(running.lock);
        allEnded = running.gone.wait_for(guard, limit, [&] { return running.links.empty(); });
    }
    ReapEnded();
    return allEnded;
}

void Worker::WaitOutMinimum() const {
    Cancellation().SleepUntil(m_minimumEnd);
}

void Worker::Notify(int eventId, const WorkerNotice& notice) const {
    m_owner->Notify(eventId, notice);
}

void Worker::Notify(wxThreadEvent* event, const WorkerNotice& notice) const {
    m_owner->Notify(event, notice);
}

void Worker::OnExit() {
    OPENSSL_thread_stop();
    Running& running = TheRunning();
    {
        std::lock_guard<std::mutex> guard(running.lock);
        running.links.erase(running.links.find(m_owner));
        m_listed = false;
        running.ended.push_back(this);
    }
    // Nothing is notified any more: the owner's side of the link sees the
    // worker gone now, not when the kit gets round to joining it.
    m_owner.reset();
    running.gone.notify_all();
}

} // namespace sr

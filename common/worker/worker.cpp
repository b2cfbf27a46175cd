#include "common/worker/worker.h"

#include "common/app_error.h"
#include "common/settings.h"

#include <condition_variable>
#include <mutex>
#include <openssl/crypto.h>
#include <set>
#include <utility>
#include <wx/log.h>

namespace sr {
namespace {

// The links of the workers that exist, for the exit.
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
    : wxThread(wxTHREAD_DETACHED), m_owner(std::move(owner)),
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
        running.links.erase(running.links.find(m_owner));
    }
    running.gone.notify_all();
}

bool Worker::Start(Worker* worker) {
    if (worker->Run() == wxTHREAD_NO_ERROR) {
        return true;
    }
    // Run() failed, so the thread never started and won't delete itself.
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
    std::unique_lock<std::mutex> guard(running.lock);
    return running.gone.wait_for(guard, limit, [&] { return running.links.empty(); });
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
}

} // namespace sr

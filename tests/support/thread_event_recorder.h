// A stand-in for a worker's owner window in tests without a display: a plain
// event handler that records the worker's wxEVT_THREAD notifications, and the
// status lines that the worker logs, as the GUI thread receives them.
#pragma once

#include "common/worker/owner_link.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/log.h>

namespace sr_test {

class ThreadEventRecorder : public wxEvtHandler {
public:
    struct Notice {
        int what;
        long extra;
        std::string text;                // UTF-8
        int appError;                    // the code the notice carries
        std::chrono::milliseconds after; // since the recorder was made
    };

    explicit ThreadEventRecorder(int id)
        : m_start(std::chrono::steady_clock::now()), m_link(sr::OwnerLink::Create(this)) {
        Bind(wxEVT_THREAD, &ThreadEventRecorder::OnThread, this, id);
    }
    ~ThreadEventRecorder() override { m_link->Detach(); }

    // The link to hand to the worker.
    const std::shared_ptr<sr::OwnerLink>& Link() const { return m_link; }

    // Dispatches queued events, as the owner's modal loop does, until the
    // worker has let go of its link (it has ended and deleted itself) or the
    // limit passes. False on the limit.
    bool WaitForWorkerEnd(std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_link.use_count() > 1) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Pump(); // whatever was queued just before the end
        return true;
    }

    const std::vector<Notice>& Notices() const { return m_notices; }

    // The notices as `[what extra "text"]`, one after the other, for
    // comparisons whose failure shows the whole sequence.
    std::string Summary() const {
        std::string out;
        for (const Notice& notice : m_notices) {
            out += (out.empty() ? "[" : " [") + std::to_string(notice.what) + " " +
                   std::to_string(notice.extra) + " \"" + notice.text + "\"]";
        }
        return out;
    }

private:
    void Pump() {
        // The application's dispatch, as a modal loop does it: unlike the
        // handler's own, it doesn't insist that something be pending.
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        wxLog::FlushActive(); // moves the worker's buffered log records to the target
    }

    void OnThread(wxThreadEvent& event) {
        const sr::WorkerNotice notice = sr::ReadWorkerNotice(event);
        m_notices.push_back({notice.what, notice.extra, notice.text.utf8_string(), notice.appError,
                             std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - m_start)});
    }

    std::chrono::steady_clock::time_point m_start;
    std::shared_ptr<sr::OwnerLink> m_link;
    std::vector<Notice> m_notices;
};

// Keeps the status-level lines that reach the active log target while it
// lives, including those that workers logged (ThreadEventRecorder flushes
// them to the GUI thread).
class WorkerLogLines : public wxLog {
public:
    WorkerLogLines() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~WorkerLogLines() override { wxLog::SetActiveTarget(m_previous); }
    const std::vector<std::string>& Lines() const { return m_lines; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        if (level == wxLOG_Status) {
            m_lines.push_back(msg.utf8_string());
        }
    }

private:
    wxLog* m_previous;
    std::vector<std::string> m_lines;
};

} // namespace sr_test

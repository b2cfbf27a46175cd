// A stand-in for a job's owner in tests without a display: a JobOwner that
// records every notice of its job, and the status lines that the worker logs,
// as the GUI thread receives them. Each test says which number and which text
// of its job's result it compares (Describe), so that a whole run reads as
// one line (Summary).
#pragma once

#include "common/worker/job_owner.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/log.h>

namespace sr_test {

template <class Traits> class JobRecorder {
public:
    using JobNotice = sr::JobNotice<Traits>;
    // What a test compares of one notice: a number and a text of its result,
    // and the code it carries.
    struct Fields {
        long number = 0;
        wxString text;
        int appError = 0;
    };
    using Describe = std::function<Fields(const JobNotice&)>;

    struct Notice {
        int what;
        long extra;                      // Fields::number
        std::string text;                // Fields::text, UTF-8
        int appError;                    // the code the notice carries
        std::chrono::milliseconds after; // since the recorder was made
        JobNotice notice;                // the whole notice
    };

    explicit JobRecorder(Describe describe) : m_start(std::chrono::steady_clock::now()) {
        m_job.OnNotice([this, describe](const JobNotice& notice) {
            const Fields fields = describe(notice);
            m_notices.push_back({static_cast<int>(notice.state), fields.number,
                                 fields.text.utf8_string(), fields.appError,
                                 std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - m_start),
                                 notice});
        });
    }

    sr::JobOwner<Traits>& Job() { return m_job; }

    // Starts the worker that `make` builds around the owner's link.
    bool Start(const typename sr::JobOwner<Traits>::Make& make) { return m_job.Start(make); }

    // Dispatches the job's notices, as the owner's wait does, until its thread
    // has ended or the limit passes, then joins it. False on the limit.
    bool WaitForWorkerEnd(std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_job.Running() && !m_job.ThreadEnded()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_job.Join();
        wxLog::FlushActive();
        return true;
    }

    // Dispatches what has arrived so far.
    void Pump() {
        m_job.DispatchPending();
        wxLog::FlushActive(); // moves the worker's buffered log records to the target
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
    std::chrono::steady_clock::time_point m_start;
    std::vector<Notice> m_notices;
    sr::JobOwner<Traits> m_job; // last: joined before the rest goes
};

// Keeps the status-level lines that reach the active log target while it
// lives, including those that workers logged (JobRecorder flushes them to the
// GUI thread).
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

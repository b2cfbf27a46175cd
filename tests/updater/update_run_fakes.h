// Stand-ins for what the update run starts: a version check and a download
// that answer from a script (and can hold their answer until the test lets
// it go, or report what a cancelled request reports once they are stopped),
// and a patch process whose end the test decides. Header-only, for the run's
// tests and the window's.
#pragma once

#include "common/app_error.h"
#include "common/worker/job.h"
#include "tests/support/test_env.h"
#include "updater/src/core/update_run.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sr_test {

// Holds a fake job's answer until the test opens it; a job whose owner gave
// it up stops waiting at once.
class Gate {
public:
    void Open() { m_open = true; }
    // False when the job was cancelled first.
    bool Wait(const sr::CancelFlag& cancel) const {
        while (!m_open) {
            if (!cancel.SleepFor(std::chrono::milliseconds(2))) {
                return false;
            }
        }
        return true;
    }

private:
    std::atomic<bool> m_open{false};
};

// One answer of the fake version check.
struct CheckAnswer {
    VersionCheckState state;
    long returnCode;
    std::string result;
    int appError;
    Gate* holdUntil = nullptr; // null: answers at once
    // kFailed: the network failure, if any.
    sr::http::NetFailure failure{};
};

// Counts the final notices the fakes have queued, so that a test knows when
// there is one to dispatch.
inline std::atomic<int>& FinalNoticesSent() {
    static std::atomic<int> sent{0};
    return sent;
}

class ScriptedCheck : public sr::Job<VersionCheckJob> {
public:
    ScriptedCheck(std::shared_ptr<sr::OwnerLink> link, CheckAnswer answer)
        : Job(std::move(link), 0), m_answer(std::move(answer)) {}

protected:
    ExitCode Entry() override {
        Send<VersionCheckState::kStarted>();
        if (m_answer.holdUntil != nullptr && !m_answer.holdUntil->Wait(Cancellation())) {
            // What the real check reports when its request is cut.
            VersionCheckJob::Result cut;
            cut.appError = sr::kErrRequestFailed;
            Send<VersionCheckState::kFailed>(cut);
            ++FinalNoticesSent();
            return 0;
        }
        switch (m_answer.state) {
        case VersionCheckState::kNoExecutable:
            Send<VersionCheckState::kNoExecutable>();
            break;
        case VersionCheckState::kFailed: {
            VersionCheckJob::Result failed;
            failed.appError = m_answer.appError;
            failed.networkCause = m_answer.failure;
            Send<VersionCheckState::kFailed>(failed);
            break;
        }
        case VersionCheckState::kAnswered: {
            VersionCheckJob::Result answered;
            answered.returnCode = m_answer.returnCode;
            answered.answer = wxString::FromUTF8(m_answer.result);
            Send<VersionCheckState::kAnswered>(answered);
            break;
        }
        case VersionCheckState::kNotStarted:
        case VersionCheckState::kStarted:
        case VersionCheckState::kCancelled:
            break;
        }
        ++FinalNoticesSent();
        return 0;
    }

private:
    CheckAnswer m_answer;
};

// What a failed fake download carries besides its code and text.
struct DownloadFault {
    sr::http::NetFailure network{}; // a failure on the network (the text is not sent then)
    bool diskFull = false;          // the text is the folder that had no room
    bool noStatement = false;       // the patch's statement could not be had
    long long count = 0;            // the count a digest mismatch reports
};

// One answer of the fake download: saves `content` as "patch.exe" in the
// request's folder, or fails with `appError` and `text`.
struct DownloadAnswer {
    std::string content = "patch";
    int appError = 0;
    std::string text;
    Gate* holdUntil = nullptr; // null: answers at once
    // Saved beside the patch as "patch.exe.sig" when the run asked for the
    // statement; none when empty.
    std::string statement{};
    DownloadFault fault{};
};

class ScriptedDownload : public sr::Job<FileDownloadJob> {
public:
    ScriptedDownload(std::shared_ptr<sr::OwnerLink> link, DownloadRequest request,
                     DownloadAnswer answer)
        : Job(std::move(link), 0), m_request(std::move(request)), m_answer(std::move(answer)) {}

protected:
    ExitCode Entry() override {
        const long long total = 500;
        m_request.progress->total = total;
        m_request.progress->received = 100;
        Report({100, total});
        FileDownloadJob::Result result;
        result.total = total;
        if (m_answer.holdUntil != nullptr && !m_answer.holdUntil->Wait(Cancellation())) {
            // What the real download reports when its transfer is cut.
            result.appError = sr::kErrPatchIncomplete;
            Send<FileDownloadState::kFailed>(result);
            ++FinalNoticesSent();
            return 0;
        }
        m_request.progress->received = total;
        if (m_answer.appError == 0) {
            const std::string saved = m_request.folder.utf8_string() + "/patch.exe";
            WriteFile(saved, m_answer.content);
            if (m_request.withStatement && !m_answer.statement.empty()) {
                WriteFile(saved + ".sig", m_answer.statement);
            }
            result.savedPath = wxString::FromUTF8(saved);
            result.count = total;
            Send<FileDownloadState::kSaved>(result);
        } else {
            const DownloadFault& fault = m_answer.fault;
            result.appError = m_answer.appError;
            result.count = fault.count;
            result.noStatement = fault.noStatement;
            if (fault.network.Failed()) {
                result.networkCause = fault.network;
            } else if (fault.diskFull) {
                result.fullFolder = wxString::FromUTF8(m_answer.text);
            } else {
                result.detail = wxString::FromUTF8(m_answer.text);
            }
            Send<FileDownloadState::kFailed>(result);
        }
        ++FinalNoticesSent();
        return 0;
    }

private:
    DownloadRequest m_request;
    DownloadAnswer m_answer;
};

// The patch program as the test plays it: it runs until the test ends it,
// which first writes `writes` into the game (nothing when empty), as a patch
// that applied something does.
class FakePatch : public PatchProcess {
public:
    explicit FakePatch(std::string gamePath) : m_gamePath(std::move(gamePath)) {}

    bool Start(const wxString& program, Ended ended) override {
        programs.push_back(program.utf8_string());
        if (!startable) {
            return false;
        }
        m_ended = std::move(ended);
        return true;
    }

    bool Running() const { return static_cast<bool>(m_ended); }
    // Ends the running patch with `status`; `writes` goes into the game
    // first.
    void Finish(const std::string& writes, int status = 0) {
        if (!Running()) {
            return;
        }
        if (programs.size() <= gameAfter.size()) {
            WriteFile(m_gamePath, gameAfter[programs.size() - 1]);
        } else if (!writes.empty()) {
            WriteFile(m_gamePath, writes + std::to_string(programs.size()));
        }
        Ended ended = std::move(m_ended);
        m_ended = nullptr;
        ended(status);
    }

    std::vector<std::string> programs; // every program started
    // The game as the n-th patch leaves it, instead of `writes`.
    std::vector<std::string> gameAfter;
    bool startable = true;

private:
    std::string m_gamePath;
    Ended m_ended;
};

} // namespace sr_test

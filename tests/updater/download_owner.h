// The one owner of a real patch download job in the tests: it records every
// notice and, at each, the progress fields as the owner sees them then.
#pragma once

#include "common/worker/job_owner.h"
#include "tests/support/test_env.h"
#include "updater/src/core/file_download_thread.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sr_test {

class DownloadOwner {
public:
    struct Seen {
        int id;
        FileDownloadState state;
        FileDownloadJob::Result result; // the final notice's
        sr::JobProgress progress;       // a progress notice's
        long long received;             // the fields when the notice was handled
        long long total;
    };

    // `handlesProgress`: clears the pending flag at each progress notice, as
    // the run does; false stands for an owner that has fallen behind.
    explicit DownloadOwner(bool handlesProgress)
        : m_progress(std::make_shared<DownloadProgress>()), m_handlesProgress(handlesProgress) {
        m_job.OnNotice([this](const FileDownloadNotice& notice) {
            m_seen.push_back({FileDownloadJob::EventId(notice.state), notice.state, notice.result,
                              notice.progress, m_progress->received.load(),
                              m_progress->total.load()});
            if (notice.state == FileDownloadState::kReceiving && m_handlesProgress) {
                m_progress->EventHandled();
            }
        });
    }

    // The server's longest silence, and no rate floor.
    static DownloadLimits Silence(int seconds) {
        DownloadLimits limits;
        limits.silenceSeconds = seconds;
        return limits;
    }

    // Starts the job on the test folder as its download folder.
    void Start(const std::string& url, const std::string& digest,
               const DownloadLimits& limits = Silence(1)) {
        ASSERT_TRUE(m_job.Start([&](std::shared_ptr<sr::OwnerLink> link) {
            return std::make_unique<FileDownLoadThread>(
                std::move(link), m_progress, wxString::FromUTF8(url),
                wxString::FromUTF8(sr_test::TestDir()), wxString::FromUTF8(digest), limits);
        }));
    }

    // Dispatches notices until the job's final one, then joins it.
    bool WaitForEnd(std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!m_job.Ended()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            m_job.DispatchPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        m_job.Join();
        return true;
    }

    sr::JobOwner<FileDownloadJob>& Job() { return m_job; }
    const DownloadProgress& Progress() const { return *m_progress; }
    const std::vector<Seen>& Events() const { return m_seen; }
    const Seen& End() const { return m_seen.back(); }
    std::size_t ProgressEvents() const {
        std::size_t count = 0;
        for (const Seen& seen : m_seen) {
            count += seen.id == sr::events::kDownloadProgress ? 1 : 0;
        }
        return count;
    }

private:
    std::shared_ptr<DownloadProgress> m_progress;
    bool m_handlesProgress;
    std::vector<Seen> m_seen;
    sr::JobOwner<FileDownloadJob> m_job; // last: joined before the rest goes
};

// What a failed download's result says beyond its code, for tables of cases;
// every field is compared, so an empty one means none.
struct FailureSeen {
    sr::http::NetFailure network{}; // the last request's network failure
    long long count = 0;            // the count of a digest mismatch
    std::string detail;             // the digests of a mismatch, a bad URL
    std::string fullFolder;         // the folder whose disk was full
};

inline void ExpectFailure(const FileDownloadJob::Result& result, const FailureSeen& expected,
                          const std::string& name) {
    EXPECT_EQ(result.networkCause.cause, expected.network.cause) << name;
    EXPECT_EQ(result.networkCause.httpStatus, expected.network.httpStatus) << name;
    EXPECT_EQ(result.networkCause.Where(), expected.network.Where()) << name;
    EXPECT_EQ(result.count, expected.count) << name;
    EXPECT_EQ(result.detail.utf8_string(), expected.detail) << name;
    EXPECT_EQ(result.fullFolder.utf8_string(), expected.fullFolder) << name;
}

} // namespace sr_test

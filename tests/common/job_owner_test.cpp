// The job kit: an owner that stops a job before its commit point gets a
// cancelled result and the commit never happens; one that stops it after the
// commit began waits for it and gets the job's own result; the owner's end
// cancels and joins a job that still runs.
#include "common/worker/job_owner.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

struct CommitJob {
    enum class State : int { kNotStarted, kStarted, kCommitted, kGaveUp, kCancelled };
    static constexpr State kSent[] = {State::kStarted, State::kCommitted, State::kGaveUp};
    static constexpr State kEnds[] = {State::kCommitted, State::kGaveUp};
    static constexpr int EventId(State) { return 7000; }
};
using State = CommitJob::State;

// Waits for the go-ahead (or the cancellation), then commits: the commit takes
// `commitTime` and counts into `commits`.
class CommitWorker : public sr::Job<CommitJob> {
public:
    CommitWorker(std::shared_ptr<sr::OwnerLink> link, std::atomic<bool>& go,
                 std::atomic<int>& commits, std::atomic<bool>& inCommit,
                 std::chrono::milliseconds commitTime)
        : Job(std::move(link), 0), m_go(go), m_commits(commits), m_inCommit(inCommit),
          m_commitTime(commitTime) {}

protected:
    ExitCode Entry() override {
        Send<State::kStarted>();
        while (!m_go && !Cancellation().IsSet()) {
            std::this_thread::sleep_for(1ms);
        }
        const sr::CancelFlag::Commit commit = Cancellation().CommitUnlessCancelled([this] {
            m_inCommit = true;
            std::this_thread::sleep_for(m_commitTime);
            ++m_commits;
            return true;
        });
        if (commit == sr::CancelFlag::Commit::kDone) {
            Send<State::kCommitted>(42);
        } else {
            Send<State::kGaveUp>(0, wxString(), 0x57);
        }
        return 0;
    }

private:
    std::atomic<bool>& m_go;
    std::atomic<int>& m_commits;
    std::atomic<bool>& m_inCommit;
    std::chrono::milliseconds m_commitTime;
};

struct Fixture {
    std::atomic<bool> go{false};
    std::atomic<int> commits{0};
    std::atomic<bool> inCommit{false};

    sr::JobOwner<CommitJob>::Make Make(std::chrono::milliseconds commitTime) {
        return [this, commitTime](std::shared_ptr<sr::OwnerLink> link) {
            return std::make_unique<CommitWorker>(std::move(link), go, commits, inCommit,
                                                  commitTime);
        };
    }
};

TEST(JobOwner, StoppedBeforeTheCommitPointNothingIsCommittedAndTheResultIsCancelled) {
    Fixture f;
    sr::JobOwner<CommitJob> job;
    int delivered = 0;
    job.OnNotice([&](const sr::JobOwner<CommitJob>::Notice&) { ++delivered; });
    ASSERT_TRUE(job.Start(f.Make(0ms)));
    const auto& result = job.Stop();
    EXPECT_EQ(result.state, State::kCancelled);
    EXPECT_EQ(f.commits, 0);
    EXPECT_FALSE(job.Running()) << "the worker was not joined";
    EXPECT_EQ(delivered, 0) << "nothing of a stopped job is delivered after the stop";
}

TEST(JobOwner, StoppedDuringTheCommitWaitsForItAndKeepsTheJobsResult) {
    Fixture f;
    sr::JobOwner<CommitJob> job;
    ASSERT_TRUE(job.Start(f.Make(300ms)));
    f.go = true;
    while (!f.inCommit) {
        std::this_thread::sleep_for(1ms);
    }
    const auto& result = job.Stop();
    EXPECT_EQ(f.commits, 1) << "the stop returned before the commit had ended";
    EXPECT_EQ(result.state, State::kCommitted);
    EXPECT_EQ(result.extra, 42);
}

TEST(JobOwner, EndsAJobThatRunsWhenTheOwnerGoesAndStartsAnotherAfterTheFirstIsJoined) {
    Fixture f;
    {
        sr::JobOwner<CommitJob> job;
        ASSERT_TRUE(job.Start(f.Make(0ms)));
        ASSERT_TRUE(job.Start(f.Make(0ms))) << "a second start cancels and joins the first";
    } // the owner goes with its second job waiting for a go that never comes
    EXPECT_EQ(f.commits, 0);
    EXPECT_TRUE(sr::Worker::WaitForAll(0ms)) << "a worker outlived its owner";
}

TEST(JobOwner, AJobThatEndsOnItsOwnDeliversItsResultWithItsCode) {
    Fixture f;
    f.go = true;
    sr::JobOwner<CommitJob> job;
    ASSERT_TRUE(job.Start(f.Make(0ms)));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!job.Ended() && std::chrono::steady_clock::now() < deadline) {
        job.DispatchPending();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(job.Ended());
    job.Join();
    EXPECT_EQ(job.Last().state, State::kCommitted);
    EXPECT_EQ(job.Last().extra, 42);
}

} // namespace

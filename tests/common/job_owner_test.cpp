// The job kit: an owner that stops a job before its commit point gets a
// cancelled result and the commit never happens; one that stops it after the
// commit began waits for it and gets the job's own result; the owner's end
// cancels and joins a job that still runs. Notices reach their owner once
// each, in order, through the event loop or a wait's dispatch, which takes
// only its own job's; none reaches an owner after its stop or its end.
#include "common/worker/job_owner.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include <wx/app.h>

using namespace std::chrono_literals;

namespace {

struct CommitJob {
    enum class State : int { kNotStarted, kStarted, kCommitted, kGaveUp, kCancelled };
    static constexpr State kSent[] = {State::kStarted, State::kCommitted, State::kGaveUp};
    static constexpr State kEnds[] = {State::kCommitted, State::kGaveUp};
    static constexpr int EventId(State) { return 7000; }

    struct Result {
        long count = 0;
        int appError = 0;
    };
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
            Send<State::kCommitted>({42});
        } else {
            Send<State::kGaveUp>({0, 0x57});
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
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(delivered, 0) << "the event loop delivered a notice that the stop dropped";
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
    EXPECT_EQ(result.result.count, 42);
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
    EXPECT_EQ(job.Last().result.count, 42);
}

// Records the states an owner is given, in order.
struct Seen {
    std::vector<State> states;

    void Follow(sr::JobOwner<CommitJob>& job) {
        job.OnNotice([this](const sr::JobOwner<CommitJob>::Notice& notice) {
            states.push_back(notice.state);
        });
    }
};

// Starts a job that ends at once and waits until its thread has left (its
// notices are all queued, none delivered).
void RunToTheEnd(Fixture& f, sr::JobOwner<CommitJob>& job) {
    f.go = true;
    ASSERT_TRUE(job.Start(f.Make(0ms)));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!job.ThreadEnded() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(job.ThreadEnded());
}

TEST(JobOwner, TheEventLoopDeliversEachNoticeOnceInOrder) {
    Fixture f;
    sr::JobOwner<CommitJob> job;
    Seen seen;
    seen.Follow(job);
    RunToTheEnd(f, job);
    EXPECT_TRUE(seen.states.empty()) << "a notice arrived before the event loop ran";
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(seen.states, (std::vector<State>{State::kStarted, State::kCommitted}));
    job.DispatchPending();
    job.Join();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(seen.states, (std::vector<State>{State::kStarted, State::kCommitted}))
        << "a notice was delivered twice";
}

TEST(JobOwner, AWaitDispatchesOnlyItsOwnJobsNotices) {
    Fixture f;
    sr::JobOwner<CommitJob> mine;
    sr::JobOwner<CommitJob> other;
    Seen seenMine;
    Seen seenOther;
    seenMine.Follow(mine);
    seenOther.Follow(other);
    RunToTheEnd(f, other);
    RunToTheEnd(f, mine);
    mine.DispatchPending();
    EXPECT_EQ(seenMine.states, (std::vector<State>{State::kStarted, State::kCommitted}));
    EXPECT_TRUE(seenOther.states.empty()) << "the wait dispatched another job's notices";
    // The wake-ups of the notices the wait took deliver nothing again; the
    // other job's deliver its own.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(seenMine.states, (std::vector<State>{State::kStarted, State::kCommitted}));
    EXPECT_EQ(seenOther.states, (std::vector<State>{State::kStarted, State::kCommitted}));
    mine.Join();
    other.Join();
}

TEST(JobOwner, NothingIsDeliveredToAnOwnerThatWentWithNoticesQueued) {
    Fixture f;
    Seen seen;
    auto job = std::make_unique<sr::JobOwner<CommitJob>>();
    seen.Follow(*job);
    RunToTheEnd(f, *job);
    job.reset(); // its wake-ups are still queued to the toolkit
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(seen.states.empty());
    EXPECT_FALSE(wxTheApp->HasPendingEvents()) << "the gone owner's wake-ups are still listed";
}

} // namespace

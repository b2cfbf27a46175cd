// The patch download job against an in-process server: a whole patch
// arrives under its final name with the right digest, and every failure
// (bad URL, missing file, short or stalled body, digest mismatch) ends with
// its code in the final notice (never in the process-wide error state) and
// leaves no file under the final name; a cancelled one delivers nothing
// more. The progress it reports only grows and ends at the total, and an
// owner that doesn't keep up gets one progress notice, not one per chunk.
#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/http/failure_cause.h"
#include "common/worker/job_owner.h"
#include "tests/support/local_server.h"
#include "tests/support/test_env.h"
#include "tests/updater/download_owner.h"
#include "updater/src/core/file_download_thread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <wx/app.h>

namespace {

using namespace std::chrono_literals;
using sr_test::DownloadOwner;

// 3 MiB and 123 bytes; MD5 by md5sum of the same bytes.
constexpr std::size_t kPatchBytes = 3 * 1024 * 1024 + 123;
const char kPatchMd5[] = "ee514e094baa27fff692b0a3fdc3a6ea";

// i*7 alone repeats every 256 bytes. The i>>12 term shifts the pattern for each 4 KiB block, so
// bytes written at a wrong offset most likely change the digest.
std::string PatchBytes() {
    std::string bytes(kPatchBytes, '\0');
    for (std::size_t i = 0; i < kPatchBytes; ++i) {
        bytes[i] = static_cast<char>((i * 7 + (i >> 12)) & 0xff);
    }
    return bytes;
}

class FileDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        // Clears the process-wide error so that the state one row checks is the one it set itself.
        sr::SetAppError(sr::kErrNone, wxString());
        m_server.Get("/patches/p1.exe", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_patch, "application/octet-stream");
        });
        // Announces the full length, writes 100000 bytes, and then fails on the next call, which
        // drops the connection. The client has the total from the header but a short body.
        m_server.Get("/short/p1.exe", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                m_patch.size(), "application/octet-stream",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset > 0) {
                        return false; // the connection ends early
                    }
                    sink.write(m_patch.data(), 100000);
                    return true;
                });
        });
        // After the first 100000 bytes this blocks until m_release is set. The download therefore
        // sees silence, which either its silence limit or a stop must end.
        m_server.Get("/stall/p1.exe", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                m_patch.size(), "application/octet-stream",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset == 0) {
                        sink.write(m_patch.data(), 100000);
                        return true;
                    }
                    // Silent, until the test is over.
                    while (!m_release) {
                        std::this_thread::sleep_for(10ms);
                    }
                    return false;
                });
        });
        // Sends 10 bytes every 50 ms, which is below the 1024 bytes per second floor set in the
        // trickle test. The check on m_release lets it end once the test is over.
        m_server.Get("/trickle/p1.exe", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                m_patch.size(), "application/octet-stream",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // 200 bytes a second: never silent for long, never done.
                    std::this_thread::sleep_for(50ms);
                    return !m_release && sink.write(m_patch.data() + offset, 10);
                });
        });
        m_serving = std::make_unique<sr_test::LocalServer>(m_server);
    }

    void TearDown() override {
        // m_release is set before the server goes, so that providers looping in /stall or /trickle
        // return instead of holding the server's threads.
        m_release = true;
        m_serving.reset();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_serving->Port()) + path;
    }

    // DownloadOwner::Start uses the test folder as the download folder, so saved files land here.
    static std::string Saved(const char* name) { return sr_test::TestDir() + "/" + name; }

    // The names in the download folder (the test's own folder).
    static std::vector<std::string> FolderNames() {
        std::vector<std::string> names;
        // Only regular files are listed, so a leftover temporary file under any name shows up in
        // the comparisons.
        for (const auto& entry : std::filesystem::directory_iterator(sr_test::TestDir())) {
            if (entry.is_regular_file()) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    const std::string m_patch = PatchBytes();
    // This is atomic because server threads read it while the test thread sets it.
    std::atomic<bool> m_release{false};
    httplib::Server m_server;
    std::unique_ptr<sr_test::LocalServer> m_serving;
};

} // namespace

TEST_F(FileDownloadTest, WholePatchArrivesUnderItsNameWithMonotoneProgress) {
    DownloadOwner owner(true);
    owner.Start(Url("/patches/p1.exe"), kPatchMd5);
    ASSERT_TRUE(owner.WaitForEnd());

    const std::string saved = Saved("p1.exe");
    ASSERT_FALSE(owner.Events().empty());
    const DownloadOwner::Seen& end = owner.End();
    EXPECT_EQ(end.id, sr::events::kDownloadEnd);
    EXPECT_EQ(end.state, FileDownloadState::kSaved);
    // 3145851 is 3 × 1048576 + 123, the whole of kPatchBytes.
    EXPECT_EQ(end.result.count, 3145851);
    EXPECT_EQ(end.result.savedPath.utf8_string(), saved);
    EXPECT_EQ(end.result.appError, 0);
    EXPECT_EQ(end.result.total, 3145851) << "the announced total";

    // Every event before the end is progress, the fields never go back, and
    // they end at the announced total.
    long long last = 0;
    // Every event except the last, which is the end notice checked above.
    for (std::size_t i = 0; i + 1 < owner.Events().size(); ++i) {
        const DownloadOwner::Seen& seen = owner.Events()[i];
        EXPECT_EQ(seen.id, sr::events::kDownloadProgress) << i;
        EXPECT_EQ(seen.state, FileDownloadState::kReceiving) << i;
        EXPECT_EQ(seen.total, 3145851) << i;
        EXPECT_GE(seen.received, last) << i;
        // received is read when the notice is handled and only grows, so it can be ahead of the
        // done count carried in the notice but never behind it.
        EXPECT_GE(seen.received, seen.progress.done) << i;
        last = seen.received;
    }
    // How many notices arrive depends on timing, since each one is sent only after the owner
    // cleared the pending flag. At least one is certain.
    EXPECT_GE(owner.ProgressEvents(), 1u);
    EXPECT_EQ(owner.Progress().received.load(), 3145851);
    EXPECT_EQ(owner.Progress().total.load(), 3145851);

    wxString digest;
    ASSERT_TRUE(CalcFileMD5(wxString::FromUTF8(saved), digest));
    EXPECT_EQ(digest.utf8_string(), kPatchMd5);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"p1.exe"}) << "no temporary file left";
}

TEST_F(FileDownloadTest, ProgressEventsStayBoundedWhenTheOwnerFallsBehind) {
    DownloadOwner owner(false);
    owner.Start(Url("/patches/p1.exe"), kPatchMd5);
    ASSERT_TRUE(owner.WaitForEnd());
    // 769 chunks of at most 4095 bytes, but the owner never took the first
    // event off the worker's hands.
    EXPECT_EQ(owner.ProgressEvents(), 1u);
    EXPECT_EQ(owner.End().state, FileDownloadState::kSaved);
    // The shared counter still reaches the total even though notices stopped, because the counter
    // is updated apart from the notices.
    EXPECT_EQ(owner.Progress().received.load(), 3145851);
}

TEST_F(FileDownloadTest, FailuresEndWithTheirCodeAndNoFile) {
    // A chunked reply announces no length, and the row expects the download to fail with a broken
    // reply.
    m_server.Get("/nolength/p1.exe", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [](std::size_t, httplib::DataSink& sink) {
                                             sink.write("abc", 3);
                                             sink.done();
                                             return true;
                                         });
    });
    // A length over the settings' largest patch (4 GiB).
    m_server.Get("/huge/p1.exe", [this](const httplib::Request&, httplib::Response& res) {
        // 5 GiB is announced, so the row expects a failure with a total of 0, meaning no announced
        // total is kept.
        res.set_content_provider(5ULL << 30, "application/octet-stream",
                                 [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     return sink.write(m_patch.data(), 16384);
                                 });
    });
    struct Row {
        const char* name;
        std::string url;
        const char* digest;
        int code;
        sr_test::FailureSeen failure;
        std::int64_t total;
    };
    using sr::http::FailureCause;
    const int port = m_serving->Port();
    // Only the network fields are filled. `at` is the port expected in Where(), which is 1 for the
    // port with no listener.
    const auto net = [](FailureCause cause, int status, int at) {
        return sr_test::FailureSeen{sr::http::NetFailure{cause, status, "127.0.0.1", at}, 0, "",
                                    ""};
    };
    const std::string wrongDigest = "0123456789abcdef0123456789abcdef";
    // The total column is 0 where the failure comes before a length is known, and 3145851 once the
    // header gave it. The detail holds the bad URL, or "expected != actual" for a digest mismatch;
    // with an empty expected digest it starts with " != ".
    const Row rows[] = {
        {"bad url", "htp:/nowhere", kPatchMd5, 0x62, {{}, 0, "htp:/nowhere", ""}, 0},
        {"not found", Url("/missing/p1.exe"), kPatchMd5, 0x63,
         net(FailureCause::kHttpStatus, 404, port), 0},
        {"no port listening", "http://127.0.0.1:1/p1.exe", kPatchMd5, 0x63,
         net(FailureCause::kRefused, 0, 1), 0},
        {"no length announced", Url("/nolength/p1.exe"), kPatchMd5, 0x64,
         net(FailureCause::kBrokenReply, 0, port), 0},
        {"length over the largest patch", Url("/huge/p1.exe"), kPatchMd5, 0x63,
         net(FailureCause::kBrokenReply, 0, port), 0},
        {"body cut short", Url("/short/p1.exe"), kPatchMd5, 0x64,
         net(FailureCause::kBrokenReply, 0, port), 3145851},
        {"server stalls", Url("/stall/p1.exe"), kPatchMd5, 0x64,
         net(FailureCause::kTimedOut, 0, port), 3145851},
        {"digest differs",
         Url("/patches/p1.exe"),
         wrongDigest.c_str(),
         0x66,
         {{}, 3145851, "0123456789abcdef0123456789abcdef != ee514e094baa27fff692b0a3fdc3a6ea", ""},
         3145851},
        {"no digest expected",
         Url("/patches/p1.exe"),
         "",
         0x66,
         {{}, 3145851, " != ee514e094baa27fff692b0a3fdc3a6ea", ""},
         3145851},
    };
    for (const Row& row : rows) {
        // A code of an earlier failure, which no job may touch.
        sr::SetAppError(0x57, wxString("earlier"));
        DownloadOwner owner(true);
        owner.Start(row.url, row.digest);
        ASSERT_TRUE(owner.WaitForEnd()) << row.name;
        ASSERT_FALSE(owner.Events().empty()) << row.name;
        const DownloadOwner::Seen& end = owner.End();
        EXPECT_EQ(end.id, sr::events::kDownloadEnd) << row.name;
        EXPECT_EQ(end.state, FileDownloadState::kFailed) << row.name;
        EXPECT_EQ(end.result.appError, row.code) << row.name;
        sr_test::ExpectFailure(end.result, row.failure, row.name);
        EXPECT_EQ(end.result.total, row.total) << row.name;
        EXPECT_EQ(sr::GetAppErrorCode(), 0x57) << row.name;
        EXPECT_EQ(sr::GetAppErrorText().utf8_string(), "earlier") << row.name;
        // Neither the final name nor any temporary file may remain after a failure.
        EXPECT_EQ(FolderNames(), std::vector<std::string>{}) << row.name;
    }
}

TEST_F(FileDownloadTest, TrickleEndsAtTheRateFloorWithinItsWindow) {
    // The silence limit of 30 s leaves the rate floor over its 1500 ms window as the only thing
    // that can end the download. That is why the time taken must lie between 1.5 s and 3 s.
    DownloadLimits limits = DownloadOwner::Silence(30);
    limits.minBytesPerSecond = 1024;
    limits.rateWindow = 1500ms;
    DownloadOwner owner(true);
    const auto start = std::chrono::steady_clock::now();
    owner.Start(Url("/trickle/p1.exe"), kPatchMd5, limits);
    ASSERT_TRUE(owner.WaitForEnd());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(owner.End().state, FileDownloadState::kFailed);
    EXPECT_EQ(owner.End().result.appError, 0x64);
    EXPECT_GE(took, 1500ms);
    EXPECT_LT(took, 3s) << "the window's end, not the silence, ends it";
    // Bytes were received, so the failure comes from the rate and not from the connection.
    EXPECT_GT(owner.Progress().received.load(), 0);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{});
}

TEST_F(FileDownloadTest, StopMidDownloadDeliversNothingMoreAndLeavesNoFile) {
    DownloadOwner owner(false); // a progress notice stays queued
    owner.Start(Url("/stall/p1.exe"), kPatchMd5,
                DownloadOwner::Silence(30)); // only the stop can end it
    // Waits for the first bytes so that the stop lands during the stalled transfer.
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (owner.Progress().received.load() == 0 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_GT(owner.Progress().received.load(), 0);
    const auto stopAt = std::chrono::steady_clock::now();
    // Stop returns the job's final result, cancelled, well before the 30 s silence limit could end
    // the download.
    EXPECT_EQ(owner.Job().Stop().state, FileDownloadState::kCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, 5s) << "the stop ends the wait at once";
    // What the worker queued before it saw the stop is dropped with it, and
    // the application's dispatch of queued events still comes to an end.
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    // The progress notice queued before the stop never reaches the owner's handler.
    EXPECT_TRUE(owner.Events().empty());
    // The stall holds the transfer at its first 100000 bytes, so the total is never reached.
    EXPECT_LT(owner.Progress().received.load(), 3145851);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{});
}

TEST_F(FileDownloadTest, UnsafeLastComponentsSaveUnderTheFixedNameInsideTheFolder) {
    // Every path under /odd/ serves the whole patch, whatever its last component.
    m_server.Get(R"(/odd/.*)", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(m_patch, "application/octet-stream");
    });
    // Each last component is unsafe: "..", empty, or escaped slashes that would turn into
    // separators.
    const char* const paths[] = {"/odd/..", "/odd/", "/odd/a%2Fb.exe", "/odd/a%2F..%2F..%2Fx"};
    for (const char* path : paths) {
        DownloadOwner owner(true);
        owner.Start(Url(path), kPatchMd5);
        ASSERT_TRUE(owner.WaitForEnd()) << path;
        EXPECT_EQ(owner.End().state, FileDownloadState::kSaved) << path;
        EXPECT_EQ(owner.End().result.savedPath.utf8_string(), Saved("patch.exe")) << path;
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"patch.exe"}) << path;
        // The file is removed so that the next row's folder check sees only its own file.
        std::filesystem::remove(Saved("patch.exe"));
    }
}

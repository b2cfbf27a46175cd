// A patch download that goes on where it stopped: a transfer cut in the
// middle is taken up with a "Range" request within the same run, a partial
// patch kept from an earlier run is completed, a server that answers the
// range with the whole file starts it again from its first byte, and no
// state of a kept partial (whole, too long, wrong, refused, on a full disk)
// can block the download. Whatever way it arrived, the digest covers the
// whole file, and a complete or refused patch leaves the cache.
#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/http/failure_cause.h"
#include "tests/support/local_server.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_env.h"
#include "tests/updater/download_owner.h"
#include "updater/src/core/patch_cache.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using sr_test::DownloadOwner;

constexpr std::size_t kPatchBytes = 1024 * 1024 + 77;

std::string PatchBytes() {
    std::string bytes(kPatchBytes, '\0');
    for (std::size_t i = 0; i < kPatchBytes; ++i) {
        bytes[i] = static_cast<char>((i * 13 + (i >> 10)) & 0xff);
    }
    return bytes;
}

class DownloadResumeTest : public testing::Test {
protected:
    void SetUp() override {
        wxString md5;
        ASSERT_TRUE(CalcMD5(m_patch.data(), m_patch.size(), md5));
        m_md5 = md5.utf8_string();
        m_cache = sr_test::TestDir() + "/cache";
        std::filesystem::create_directory(m_cache);
        ::chmod(m_cache.c_str(), 0700);
        m_downloads = sr_test::TestDir() + "/run";
        std::filesystem::create_directory(m_downloads);
        // httplib answers a "Range" with 206 and the rest by itself; the
        // first transfer of /cut/ ends the connection at `m_cutAt`.
        m_server.Get(R"(/(cut|whole|misfit|lying|nginx|refuse)/p1\.exe)",
                     [this](const httplib::Request& req, httplib::Response& res) {
                         Serve(req.matches[1], const_cast<httplib::Request&>(req), res);
                     });
        m_serving = std::make_unique<sr_test::LocalServer>(m_server);
    }

    // httplib answers a "Range" with 206 and the rest by itself. Besides:
    // "whole" knows no ranges; "misfit" answers a range with a
    // "Content-Range" that doesn't fit it, "lying" every request; "nginx"
    // refuses a range from the file's end on with 416, as nginx does,
    // "refuse" every range. The first transfer that is not cut ends the
    // connection at `m_cutAt`.
    void Serve(const std::string& mode, httplib::Request& request, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_ranges.push_back(request.get_header_value("Range"));
        }
        const bool ranged = !request.ranges.empty();
        const std::size_t first = ranged ? static_cast<std::size_t>(request.ranges[0].first) : 0;
        if (mode == "whole") {
            request.ranges.clear();
        }
        if ((mode == "nginx" && ranged && first >= m_patch.size()) ||
            (mode == "refuse" && ranged)) {
            request.ranges.clear();
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(m_patch.size()));
            return;
        }
        std::size_t from = 0;
        if ((mode == "misfit" && ranged) || mode == "lying") {
            from = first;
            request.ranges.clear();
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                std::to_string(m_patch.size() + 9) + "/" +
                                                std::to_string(m_patch.size() + 10));
        }
        const bool cut = !ranged && !m_cutDone.exchange(true);
        res.set_content_provider(
            m_patch.size() - from, "application/octet-stream",
            [this, cut, from](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (cut && offset >= m_cutAt) {
                    return false; // the connection drops
                }
                const std::size_t part = std::min<std::size_t>(length, 16384);
                return sink.write(m_patch.data() + from + offset, part);
            });
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_serving->Port()) + path;
    }
    std::string Partial() const { return PartialPatchPath(m_cache, m_md5); }

    DownloadLimits Limits() const {
        DownloadLimits limits;
        limits.silenceSeconds = 2;
        limits.retries = 3;
        limits.retryBackoff = 10ms;
        limits.partialFolder = m_cache;
        return limits;
    }

    // Downloads /MODE/p1.exe into the run folder, expecting `digest` (the
    // patch's when empty), with the partial patches in `cache` (the test's
    // when empty).
    void Download(DownloadOwner& owner, const std::string& mode,
                  const std::string& digest = std::string(),
                  const std::string& cache = std::string()) {
        DownloadLimits limits = Limits();
        if (!cache.empty()) {
            limits.partialFolder = cache;
        }
        ASSERT_TRUE(owner.Job().Start([&](std::shared_ptr<sr::OwnerLink> link) {
            return std::make_unique<FileDownLoadThread>(
                std::move(link), std::make_shared<DownloadProgress>(),
                wxString::FromUTF8(Url("/" + mode + "/p1.exe")), wxString::FromUTF8(m_downloads),
                wxString::FromUTF8(digest.empty() ? m_md5 : digest), limits);
        }));
        ASSERT_TRUE(owner.WaitForEnd());
    }

    std::vector<std::string> Ranges() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_ranges;
    }

    const std::string m_patch = PatchBytes();
    std::string m_md5;
    std::string m_cache;
    std::string m_downloads;
    std::size_t m_cutAt = kPatchBytes * 6 / 10;
    std::atomic<bool> m_cutDone{false};
    std::mutex m_lock;
    std::vector<std::string> m_ranges; // the "Range" of each request, "" for none
    httplib::Server m_server;
    std::unique_ptr<sr_test::LocalServer> m_serving;
};

} // namespace

TEST_F(DownloadResumeTest, EveryWayToTheWholePatchChecksAllOfIt) {
    struct Row {
        const char* name;
        const char* mode;
        std::size_t kept; // bytes of a partial patch from an earlier run
        std::vector<std::string> ranges;
    };
    // Kept bytes are continued from their last one.
    const std::string kept = "bytes=" + std::to_string(300000 - 1) + "-";
    const Row rows[] = {
        // The server's parts are 16 KiB: the first one at or past 60 % is
        // the last that goes out.
        {"cut at 60 % and taken up", "cut", 0, {"", "bytes=638975-"}},
        {"earlier part completed by a range", "cut", 300000, {kept}},
        {"server sends the whole file again", "whole", 300000, {kept}},
    };
    for (const Row& row : rows) {
        std::filesystem::remove_all(m_downloads);
        std::filesystem::create_directory(m_downloads);
        m_ranges.clear();
        m_cutDone = row.kept > 0; // the cut happens on a fresh transfer only
        if (row.kept > 0) {
            sr_test::WriteFile(Partial(), m_patch.substr(0, row.kept));
        }
        DownloadOwner owner(true);
        Download(owner, row.mode);
        EXPECT_EQ(owner.End().state, FileDownloadState::kSaved) << row.name;
        EXPECT_EQ(owner.End().result.total, static_cast<long long>(kPatchBytes)) << row.name;
        wxString digest;
        ASSERT_TRUE(CalcFileMD5(wxString::FromUTF8(m_downloads + "/p1.exe"), digest)) << row.name;
        EXPECT_EQ(digest.utf8_string(), m_md5) << row.name;
        EXPECT_EQ(Ranges(), row.ranges) << row.name;
        EXPECT_TRUE(std::filesystem::is_empty(m_cache)) << row.name << ": the entry went";
    }
}

TEST_F(DownloadResumeTest, NoKeptPartialCanBlockTheDownload) {
    // Whatever the kept partial patch holds and however the server answers
    // its range, the download either saves the right patch or fails with a
    // cause; the partial is dropped and the patch fetched from its first
    // byte at most once, and nothing is left in the cache either way.
    using sr::http::FailureCause;
    const int port = m_serving->Port();
    const auto net = [port](FailureCause cause, int status = 0) {
        return sr_test::FailureSeen{sr::http::NetFailure{cause, status, "127.0.0.1", port}, 0, "",
                                    ""};
    };
    const auto from = [](std::size_t byte) { return "bytes=" + std::to_string(byte) + "-"; };
    const std::string part = m_patch.substr(0, 300000);
    std::string flipped = m_patch;
    flipped[kPatchBytes / 2] ^= 1;
    std::string partFlipped = part;
    partFlipped[100] ^= 1;
    const std::string tiny = sr_test::TestDir() + "/tiny";
    struct Row {
        const char* name;
        const char* mode;
        std::string kept;      // the partial patch of an earlier run
        bool cutFirst;         // the first transfer from byte 0 is cut at 60 %
        std::string digest;    // expected instead of the patch's
        std::string partialIn; // the cache, when not the test's
        int code;              // 0: saved
        std::vector<std::string> ranges;
        sr_test::FailureSeen failure;
    };
    const std::string noDigest = "0123456789abcdef0123456789abcdef";
    const Row rows[] = {
        {"whole length, right digest",
         "nginx",
         m_patch,
         false,
         "",
         "",
         0,
         {from(kPatchBytes - 1)},
         {}},
        {"whole length, wrong digest",
         "nginx",
         flipped,
         false,
         "",
         "",
         0,
         {from(kPatchBytes - 1), ""},
         {}},
        {"longer than the file: 416",
         "nginx",
         m_patch + "tail",
         false,
         "",
         "",
         0,
         {from(kPatchBytes + 3), ""},
         {}},
        // httplib's own answer to such a range: a head with a negative length.
        {"longer than the file: a senseless reply",
         "cut",
         m_patch + "tail",
         false,
         "",
         "",
         0,
         {from(kPatchBytes + 3), ""},
         {}},
        {"kept bytes wrong inside", "nginx", partFlipped, false, "", "", 0, {from(299999), ""}, {}},
        {"range refused with 416", "refuse", part, false, "", "", 0, {from(299999), ""}, {}},
        {"416 again after starting over",
         "refuse",
         part,
         true,
         "",
         "",
         sr::kErrPatchNotOpened,
         {from(299999), "", from(638975)},
         net(FailureCause::kHttpStatus, 416)},
        {"wrong Content-Range", "misfit", part, false, "", "", 0, {from(299999), ""}, {}},
        {"wrong Content-Range every time",
         "lying",
         part,
         false,
         "",
         "",
         sr::kErrPatchNotOpened,
         {from(299999), ""},
         net(FailureCause::kBrokenReply)},
        {"no digest ever matches",
         "nginx",
         part,
         false,
         noDigest,
         "",
         sr::kErrPatchDigest,
         {from(299999), ""},
         {{}, static_cast<long long>(kPatchBytes), noDigest + " != " + m_md5, ""}},
        {"disk full", "nginx", "", false, "", tiny, sr::kErrPatchNotSaved, {""}, {{}, 0, "", tiny}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(m_downloads);
        std::filesystem::create_directory(m_downloads);
        m_ranges.clear();
        m_cutDone = !row.cutFirst;
        std::unique_ptr<sr_test::SmallDisk> small;
        std::string cache = m_cache;
        if (!row.partialIn.empty()) {
            small = std::make_unique<sr_test::SmallDisk>(row.partialIn, 64 * 1024);
            ASSERT_TRUE(small->Mounted()) << small->Why();
            cache = row.partialIn;
        }
        const std::string partial =
            PartialPatchPath(cache, row.digest.empty() ? m_md5 : row.digest);
        if (!row.kept.empty()) {
            sr_test::WriteFile(partial, row.kept);
        }
        DownloadOwner owner(true);
        Download(owner, row.mode, row.digest, cache);
        EXPECT_EQ(Ranges(), row.ranges);
        if (row.code == 0) {
            EXPECT_EQ(owner.End().state, FileDownloadState::kSaved);
            wxString digest;
            ASSERT_TRUE(CalcFileMD5(wxString::FromUTF8(m_downloads + "/p1.exe"), digest));
            EXPECT_EQ(digest.utf8_string(), m_md5);
        } else {
            EXPECT_EQ(owner.End().state, FileDownloadState::kFailed);
            EXPECT_EQ(owner.End().result.appError, row.code);
            sr_test::ExpectFailure(owner.End().result, row.failure, row.name);
            EXPECT_TRUE(std::filesystem::is_empty(m_downloads));
        }
        EXPECT_TRUE(std::filesystem::is_empty(cache)) << "the partial went";
    }
}

TEST_F(DownloadResumeTest, CutsBeyondTheRetriesKeepThePartForTheNextRun) {
    m_cutAt = 0; // the server drops every first transfer...
    m_server.Get("/drop/p1.exe", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(m_patch.size(), "application/octet-stream",
                                 [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset >= 100000) {
                                         return false;
                                     }
                                     return sink.write(m_patch.data() + offset, 100000 - offset);
                                 });
    });
    DownloadOwner owner(true);
    Download(owner, "drop"); // ...and this one every transfer after 100000 bytes
    EXPECT_EQ(owner.End().state, FileDownloadState::kFailed);
    EXPECT_EQ(owner.End().result.appError, sr::kErrPatchIncomplete);
    // Why the last attempt stopped, for the player's cause line.
    const sr::http::NetFailure& last = owner.End().result.networkCause;
    EXPECT_EQ(last.cause, sr::http::FailureCause::kBrokenReply);
    EXPECT_EQ(last.Where(), "127.0.0.1:" + std::to_string(m_serving->Port()));
    EXPECT_EQ(std::filesystem::file_size(Partial()), 100000u) << "kept, to resume next run";
    EXPECT_TRUE(std::filesystem::is_empty(m_downloads));
}

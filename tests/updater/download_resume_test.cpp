// A patch download that goes on where it stopped: a transfer cut in the
// middle is taken up with a "Range" request within the same run, a partial
// patch kept from an earlier run is completed, a server that answers the
// range with the whole file starts it again from its first byte, and one
// whose partial answer doesn't fit is refused. Whatever way it arrived, the
// digest covers the whole file, and a complete or refused patch leaves the
// cache.
#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/http/failure_cause.h"
#include "tests/support/local_server.h"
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
        m_server.Get(R"(/(cut|whole|misfit)/p1\.exe)", [this](const httplib::Request& req,
                                                              httplib::Response& res) {
            const std::string mode = req.matches[1];
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_ranges.push_back(req.get_header_value("Range"));
            }
            auto& request = const_cast<httplib::Request&>(req);
            if (mode == "whole") {
                request.ranges.clear(); // a server that knows no ranges
            }
            std::size_t from = 0;
            if (mode == "misfit" && !req.ranges.empty()) {
                from = static_cast<std::size_t>(req.ranges[0].first);
                request.ranges.clear();
                res.status = 206;
                res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                    std::to_string(m_patch.size() + 9) + "/" +
                                                    std::to_string(m_patch.size() + 10));
            }
            const bool cut = mode == "cut" && !m_cutDone.exchange(true);
            res.set_content_provider(
                m_patch.size() - from, "application/octet-stream",
                [this, cut, from](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (cut && offset >= m_cutAt) {
                        return false; // the connection drops
                    }
                    const std::size_t part = std::min<std::size_t>(length, 16384);
                    return sink.write(m_patch.data() + from + offset, part);
                });
        });
        m_serving = std::make_unique<sr_test::LocalServer>(m_server);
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

    // Downloads /MODE/p1.exe into the run folder.
    void Download(DownloadOwner& owner, const std::string& mode) {
        ASSERT_TRUE(owner.Job().Start([&](std::shared_ptr<sr::OwnerLink> link) {
            return std::make_unique<FileDownLoadThread>(
                std::move(link), std::make_shared<DownloadProgress>(),
                wxString::FromUTF8(Url("/" + mode + "/p1.exe")), wxString::FromUTF8(m_downloads),
                wxString::FromUTF8(m_md5), Limits());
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
    const std::string kept = "bytes=" + std::to_string(300000) + "-";
    const Row rows[] = {
        // The server's parts are 16 KiB: the first one at or past 60 % is
        // the last that goes out.
        {"cut at 60 % and taken up", "cut", 0, {"", "bytes=638976-"}},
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
        EXPECT_EQ(owner.End().value, static_cast<std::int64_t>(kPatchBytes)) << row.name;
        wxString digest;
        ASSERT_TRUE(CalcFileMD5(wxString::FromUTF8(m_downloads + "/p1.exe"), digest)) << row.name;
        EXPECT_EQ(digest.utf8_string(), m_md5) << row.name;
        EXPECT_EQ(Ranges(), row.ranges) << row.name;
        EXPECT_TRUE(std::filesystem::is_empty(m_cache)) << row.name << ": the entry went";
    }
}

TEST_F(DownloadResumeTest, KeptBytesThatArentThePatchFailTheDigestAndGo) {
    std::string wrong = m_patch.substr(0, 300000);
    wrong[100] ^= 1;
    sr_test::WriteFile(Partial(), wrong);
    m_cutDone = true;
    DownloadOwner owner(true);
    Download(owner, "cut"); // no cut: the range is answered with 206
    EXPECT_EQ(owner.End().state, FileDownloadState::kFailed);
    EXPECT_EQ(owner.End().appError, sr::kErrPatchDigest);
    EXPECT_TRUE(std::filesystem::is_empty(m_cache)) << "the next run starts clean";
    EXPECT_TRUE(std::filesystem::is_empty(m_downloads));
}

TEST_F(DownloadResumeTest, MisfittingPartialReplyIsRefused) {
    sr_test::WriteFile(Partial(), m_patch.substr(0, 300000));
    DownloadOwner owner(true);
    Download(owner, "misfit");
    EXPECT_EQ(owner.End().state, FileDownloadState::kFailed);
    EXPECT_EQ(owner.End().appError, sr::kErrPatchNotOpened);
    EXPECT_EQ(Ranges(), std::vector<std::string>{"bytes=300000-"});
    EXPECT_TRUE(std::filesystem::is_empty(m_cache));
    EXPECT_TRUE(std::filesystem::is_empty(m_downloads));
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
    EXPECT_EQ(owner.End().appError, sr::kErrPatchIncomplete);
    // Why the last attempt stopped, for the player's cause line.
    const sr::http::NetFailure last =
        sr::http::NetFailure::FromNotice(owner.End().extra, wxString::FromUTF8(owner.End().text));
    EXPECT_EQ(last.cause, sr::http::FailureCause::kBrokenReply);
    EXPECT_EQ(last.Where(), "127.0.0.1:" + std::to_string(m_serving->Port()));
    EXPECT_EQ(std::filesystem::file_size(Partial()), 100000u) << "kept, to resume next run";
    EXPECT_TRUE(std::filesystem::is_empty(m_downloads));
}

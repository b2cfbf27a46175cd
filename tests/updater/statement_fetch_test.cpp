// The download job's last step on an installation with a release key: the
// patch's statement (its URL plus ".sig", at most 4 KiB) is saved beside the
// saved patch; a statement that is not served or is too long fails the
// download as a digest mismatch and leaves neither file behind.
#include "common/app_error.h"
#include "common/worker/job_owner.h"
#include "tests/support/local_server.h"
#include "tests/support/test_env.h"
#include "updater/src/core/file_download_thread.h"
#include "updater/src/core/patch_statement.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The same patch body is served under every folder, and kPatchMd5 is the digest the download
// expects for it. Only the statement differs between rows.
const char kPatch[] = "a patch";
const char kPatchMd5[] = "2ba138d882cc0152b06a1fe24eb30de4";

// Sorting makes the comparison with a row's expected names independent of directory order. Without
// an error_code, the iterator throws if the folder is missing.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StatementFetchTest, StatementIsSavedBesideThePatchOrTheDownloadFails) {
    // Only saving is tested here, byte for byte, so the content need not be a valid statement.
    const std::string statement = "stonereach-patch-statement 1\n(the check is the run's)\n";
    httplib::Server server;
    // The pattern serves p1.exe under any one-word folder, so every row gets the patch. Only
    // /signed and /long answer for the .sig.
    server.Get(R"(/\w+/p1\.exe)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kPatch, "application/octet-stream");
    });
    server.Get("/signed/p1.exe.sig", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(statement, "text/plain");
    });
    // One byte over kMaxStatementBytes. The row expects the same failure text as an unserved
    // statement.
    server.Get("/long/p1.exe.sig", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(kMaxStatementBytes + 1, 'x'), "text/plain");
    });
    const sr_test::LocalServer serving(server);

    struct Row {
        const char* folder;
        FileDownloadState state;
        std::vector<std::string> left; // in the download folder afterwards
        const char* why;               // in the failure's text
    };
    // Both failing rows expect an empty folder, so the patch saved before the statement fetch is
    // gone as well.
    const Row rows[] = {
        {"signed", FileDownloadState::kSaved, {"p1.exe", "p1.exe.sig"}, ""},
        {"unsigned", FileDownloadState::kFailed, {}, "p1.exe.sig was not served"},
        {"long", FileDownloadState::kFailed, {}, "p1.exe.sig was not served"},
    };
    for (const Row& row : rows) {
        const std::string folder = sr_test::TestDir() + "/" + row.folder;
        std::filesystem::create_directories(folder);
        sr::JobOwner<FileDownloadJob> job;
        FileDownloadNotice end;
        job.OnNotice([&end](const FileDownloadNotice& notice) { end = notice; });
        const std::string url =
            "http://127.0.0.1:" + std::to_string(serving.Port()) + "/" + row.folder + "/p1.exe";
        // AlsoFetchStatement is set on the thread object before it is handed back to Start.
        ASSERT_TRUE(job.Start([&](std::shared_ptr<sr::OwnerLink> link) {
            auto download = std::make_unique<FileDownLoadThread>(
                std::move(link), std::make_shared<DownloadProgress>(), wxString::FromUTF8(url),
                wxString::FromUTF8(folder), kPatchMd5, DownloadLimits());
            download->AlsoFetchStatement();
            return download;
        }));
        // Notices reach the OnNotice handler only through DispatchPending. The test pumps them
        // every 2 ms until the job ends or 20 seconds pass.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!job.Ended() && std::chrono::steady_clock::now() < deadline) {
            job.DispatchPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(job.Ended()) << row.folder;
        job.Join();

        const FileDownloadJob::Result& result = end.result;
        EXPECT_EQ(end.state, row.state) << row.folder << ": " << result.detail.utf8_string();
        EXPECT_EQ(Names(folder), row.left) << row.folder;
        if (row.state == FileDownloadState::kSaved) {
            EXPECT_EQ(sr_test::ReadFile(folder + "/p1.exe.sig"), statement);
        } else {
            // An unserved or oversized statement is reported as kErrPatchDigest with noStatement
            // set, and the detail names the .sig file.
            EXPECT_EQ(result.appError, sr::kErrPatchDigest) << row.folder;
            EXPECT_TRUE(result.noStatement) << row.folder;
            EXPECT_NE(result.detail.utf8_string().find(row.why), std::string::npos)
                << row.folder << ": " << result.detail.utf8_string();
        }
    }
}

} // namespace

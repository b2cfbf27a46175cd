// The texts of the download display, the split of the version reply and the
// end's decision about the launcher: pure functions, each a table.
#include "common/app_error.h"
#include "updater/src/core/download_status.h"
#include "updater/src/core/restart_decision.h"
#include "updater/src/core/version_offer.h"

#include <gtest/gtest.h>

// The unit is chosen from the total alone. 1048575 bytes, one under 1 MiB, stays in bytes, while
// 2097152 switches to KB, where 1048576 received shows as 1024.00. 104857599 is still KB: divided
// by 1024 it is 102399.999, which rounds to 102400.00. A total of 104857600 switches to MB. The
// total decides the unit for the received count too, so 512 bytes in the KB row prints as 0.50.
TEST(DownloadStatus, SizeChoosesBytesKilobytesOrMegabytes) {
    struct Row {
        const char* name;
        long long total;
        long long received;
        const char* expected;
    };
    const Row rows[] = {
        {"500 bytes", 500, 250, "ダウンロード中 250 of 500 Byte [1.00MB/s]"},
        {"just under 1 MiB", 1048575, 0, "ダウンロード中 0 of 1048575 Byte [1.00MB/s]"},
        {"2 MiB", 2097152, 1048576, "ダウンロード中 1024.00 of 2048.00 KB [1.00MB/s]"},
        {"just under 100 MiB", 104857599, 512, "ダウンロード中 0.50 of 102400.00 KB [1.00MB/s]"},
        {"100 MiB", 104857600, 52428800, "ダウンロード中 50.00 of 100.00 MB [1.00MB/s]"},
        {"unknown size", 0, 0, "ダウンロード中 0 of 0 Byte [1.00MB/s]"},
    };
    for (const Row& row : rows) {
        // The speed text is passed in and appears unchanged at the end, so these rows check only
        // the size part.
        EXPECT_EQ(DownloadStatusText(row.total, row.received, "[1.00MB/s]").utf8_string(),
                  row.expected)
            << row.name;
    }
}

// The speed is in MiB per second over the elapsed seconds given: 3 MiB over 1.5 s is 2.00. An
// elapsed time of zero gives an empty text instead of a division.
TEST(DownloadStatus, SpeedIsOverTheIntervalsRealLength) {
    EXPECT_EQ(SpeedText(3 * 1048576, 1.5).utf8_string(), "[2.00MB/s]");
    EXPECT_EQ(SpeedText(1048576, 1.0).utf8_string(), "[1.00MB/s]");
    EXPECT_EQ(SpeedText(0, 1.2).utf8_string(), "[0.00MB/s]");
    EXPECT_EQ(SpeedText(1048576, 0).utf8_string(), "");
}

// The gauge value is range times received over total. A total of 0 gives 0, and received past the
// total is held at the range. The 3 GiB of 4 GiB row checks that totals wider than 32 bits still
// give 7500.
TEST(DownloadStatus, GaugeFollowsTheShareReceived) {
    EXPECT_EQ(GaugeValue(10000, 0, 500), 0) << "unknown total";
    EXPECT_EQ(GaugeValue(10000, 500, 250), 5000);
    EXPECT_EQ(GaugeValue(10000, 4LL << 30, 3LL << 30), 7500) << "past 32 bits";
    EXPECT_EQ(GaugeValue(10000, 500, 900), 10000) << "never past the range";
}

// The first piece is the digest and the second the version. The remaining pieces are URLs, read
// until the first empty one after the third piece. An empty third piece is still kept as a URL,
// and trailing commas add nothing.
TEST(VersionOffer, SplitsAtCommas) {
    struct Row {
        const char* name;
        const char* text;
        const char* digest;
        const char* version;
        std::vector<std::string> urls;
    };
    const Row rows[] = {
        {"one url", "d,1.1,http://a/p", "d", "1.1", {"http://a/p"}},
        {"three urls",
         "d,1.1,http://a,http://b,http://c",
         "d",
         "1.1",
         {"http://a", "http://b", "http://c"}},
        {"trailing commas", "d,1.1,http://a,,", "d", "1.1", {"http://a"}},
        {"empty third piece counts", "d,1.1,,http://b", "d", "1.1", {"", "http://b"}},
        {"stops at an empty piece", "d,1.1,http://a,,http://c", "d", "1.1", {"http://a"}},
        {"no url part", "d,1.1,", "d", "1.1", {}},
        {"empty middle pieces", ",,http://a", "", "", {"http://a"}},
        {"empty", "", "", "", {}},
    };
    for (const Row& row : rows) {
        const VersionOffer offer = SplitVersionResult(wxString::FromUTF8(row.text));
        std::vector<std::string> urls;
        for (const wxString& url : offer.urls) {
            urls.push_back(url.utf8_string());
        }
        EXPECT_EQ(offer.digest.utf8_string(), row.digest) << row.name;
        EXPECT_EQ(offer.version.utf8_string(), row.version) << row.name;
        EXPECT_EQ(urls, row.urls) << row.name;
    }
    // An empty URL list gives an empty URL. The generator is seeded so that any choice is
    // repeatable.
    std::mt19937 random(1);
    EXPECT_EQ(ChooseUrl({}, random), "");
}

// The launcher starts only when a restart path exists and the code is that of the "complete" or
// "interrupted" row. Only the interrupted row also sets the SkipUpdate value.
TEST(RestartDecision, OnlyCompleteOrInterruptedUpdatesStartTheLauncher) {
    struct Row {
        const char* name;
        int code;
        bool exists;
        bool start;
        const char* skipUpdate;
    };
    const Row rows[] = {
        {"complete", 0, true, true, ""},
        {"interrupted", 0x61, true, true, "SkipUpdate"},
        {"failed", 0x66, true, false, ""},
        {"no restart path", 0, false, false, ""},
        {"interrupted, no restart path", 0x61, false, false, ""},
    };
    for (const Row& row : rows) {
        const RestartDecision decision = DecideRestart(row.code, row.exists);
        EXPECT_EQ(decision.start, row.start) << row.name;
        EXPECT_EQ(decision.skipUpdateValue.utf8_string(), row.skipUpdate) << row.name;
    }
}

TEST(RestartDecision, ExitStatusTellsAWaitingLauncherTheOutcome) {
    // Without a restart path the launcher waits for the updater (run through
    // pkexec) and learns the outcome from the status alone.
    struct Row {
        const char* name;
        int code;
        bool hasRestartPath;
        int status;
    };
    const Row rows[] = {
        {"complete", 0, false, 0},
        {"interrupted or unchanged", 0x61, false, 1},
        {"digest mismatch", 0x66, false, 2},
        {"download failed", 0x63, false, 2},
        {"version missing", 0x51, false, 2},
        {"complete, restart path", 0, true, 0},
        {"interrupted, restart path", 0x61, true, 0},
        {"failed, restart path", 0x66, true, 0},
    };
    // With a restart path the status is 0 for every code. Without one it is 0 for complete, 1 for
    // the interrupted row, and 2 for each failure code listed.
    for (const Row& row : rows) {
        EXPECT_EQ(UpdaterExitStatus(row.code, row.hasRestartPath), row.status) << row.name;
    }
}

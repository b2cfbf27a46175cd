/*
 * Checks sr::Settings in three ways: the defaults a plain-constructed object carries, what
 * FromEnvironment takes from the STONEREACH_* variables and builds its URLs from, and how
 * STONEREACH_TEST_TIMINGS may shorten four game-link waits. The tests change the process
 * environment with setenv and put back only STONEREACH_TEST_TIMINGS, so later FromEnvironment
 * calls in the same process still see the host, ports and log path set here.
 */
#include "common/settings.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST(Settings, DefaultsAreTheShippedValues) {
    const sr::Settings s;
    EXPECT_EQ(s.httpPort, 80);
    EXPECT_EQ(s.httpsPort, 443);
    EXPECT_EQ(s.cipherSalt, "mirobelu");
    EXPECT_EQ(s.ansiCodePage, "CP932");
    EXPECT_EQ(s.passwordPassPhrase, "\x90\xe1\x8c\x8e\x89\xd4\x92\xb9");  // 雪月花鳥, CP932
    EXPECT_EQ(s.gameStatusPassPhrase, "\x83\x71\x83\x88\x83\x68\x83\x8a\x83\x6d\x83\x6e\x83\x6c"
                                      "\x83\x4a\x83\x55\x81\x49");  // ヒヨドリノハネカザ！
    EXPECT_EQ(s.testWordPassPhrase, "quisbode");
    // Only the lengths of the registry prefix and suffix are pinned, not their content.
    EXPECT_EQ(s.registryPassPrefix.size(), 4u);
    EXPECT_EQ(s.registryPassSuffix.size(), 6u);
    EXPECT_EQ(s.timings.workerMinimumMs, 3000);
    EXPECT_EQ(s.timings.pipeWaitMs, 5000);
    EXPECT_EQ(s.timings.checkPeriodMs, 300000);
    EXPECT_EQ(s.timings.closeDelayMs, 1000);
    EXPECT_EQ(s.timings.silenceSeconds, 10);
    EXPECT_EQ(s.timings.pollGameMs, 16);
    EXPECT_EQ(s.timings.pollDownloadMs, 32);
    EXPECT_EQ(s.timings.pollWaitMs, 200);
    // An empty logPath is the unset state; the status-log tests show it leading to the default
    // file under the state folder.
    EXPECT_TRUE(s.logPath.empty());
}

TEST(Settings, EnvironmentOverridesHostPortsAndFolders) {
    setenv("STONEREACH_SERVICE_HOST", "svc.test", 1);
    setenv("STONEREACH_HTTP_PORT", "8080", 1);
    // A value that is not a number is expected to be ignored, rather than become 0 or make the
    // load fail.
    setenv("STONEREACH_HTTPS_PORT", "not-a-port", 1);
    setenv("STONEREACH_LOG", "/tmp/x.log", 1);
    const sr::Settings s = sr::Settings::FromEnvironment();
    EXPECT_EQ(s.serviceHost, "svc.test");
    EXPECT_EQ(s.httpPort, 8080);
    EXPECT_EQ(s.httpsPort, 443) << "a port that isn't a number keeps the default";
    EXPECT_EQ(s.logPath, "/tmp/x.log");
    // The notice URL spells out the overridden HTTP port, while the secure base URL carries no
    // port at all.
    EXPECT_EQ(s.NoticeUrl(), "http://svc.test:8080/products/27/notice");
    EXPECT_EQ(s.SecureBaseUrl(), "https://svc.test");
}

TEST(Settings, TestTimingsOverrideShortensOnlyTheGameLinkWaits) {
    // Each row gives one value of STONEREACH_TEST_TIMINGS and the four waits expected after
    // loading it.
    struct Row {
        const char* name;
        const char* value;
        int pipeWaitMs, checkPeriodMs, closeDelayMs, silenceSeconds;
    };
    // The rows set out the parsing rules: entries are comma-separated name=value pairs, each
    // applied on its own. Zero, negative or trailing-garbage numbers, unknown names and empty
    // entries are skipped without touching the rest, and a repeated name takes its last value.
    const Row rows[] = {
        {"all four", "pipeWaitMs=700,checkPeriodMs=1500,closeDelayMs=200,silenceSeconds=2", 700,
         1500, 200, 2},
        {"one", "checkPeriodMs=900", 5000, 900, 1000, 10},
        {"bad entries skipped", "checkPeriodMs=0,closeDelayMs=-5,pipeWaitMs=12x,nosuch=3,,=4", 5000,
         300000, 1000, 10},
        {"a later entry wins", "closeDelayMs=300,closeDelayMs=400", 5000, 300000, 400, 10},
        {"other timings not reachable", "workerMinimumMs=1", 5000, 300000, 1000, 10},
    };
    for (const Row& row : rows) {
        // Overwriting the variable each round means every FromEnvironment call sees only this
        // row's value.
        setenv("STONEREACH_TEST_TIMINGS", row.value, 1);
        const sr::Settings s = sr::Settings::FromEnvironment();
        EXPECT_EQ(s.timings.pipeWaitMs, row.pipeWaitMs) << row.name;
        EXPECT_EQ(s.timings.checkPeriodMs, row.checkPeriodMs) << row.name;
        EXPECT_EQ(s.timings.closeDelayMs, row.closeDelayMs) << row.name;
        EXPECT_EQ(s.timings.silenceSeconds, row.silenceSeconds) << row.name;
        // Checked in every row to show that no entry, not even an explicit workerMinimumMs,
        // reaches this timing.
        EXPECT_EQ(s.timings.workerMinimumMs, 3000) << row.name;
    }
    // Unset so the shortened waits do not carry over into later tests in the same process.
    unsetenv("STONEREACH_TEST_TIMINGS");
}

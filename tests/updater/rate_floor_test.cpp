// The transfer's rate floor on a played clock: nothing is judged before a
// whole window has passed, a transfer that keeps the floor in every window
// goes on, and one whose last window fell short is given up, however much
// it brought before.
#include "updater/src/core/rate_floor.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Step {
    std::chrono::milliseconds at; // since the start
    long long received;
    bool keeps;
};

void Play(RateFloor& floor, const std::vector<Step>& steps, const char* name) {
    const RateFloor::Clock::time_point start{};
    floor.Begin(start, 0);
    for (const Step& step : steps) {
        EXPECT_EQ(floor.Keeps(start + step.at, step.received), step.keeps)
            << name << " at " << step.at.count() << " ms";
    }
}

} // namespace

TEST(RateFloorTest, JudgesTheLastWindowOnly) {
    struct Row {
        const char* name;
        std::vector<Step> steps;
    };
    // 1000 bytes/s over 10 s: 10000 bytes per window.
    const Row rows[] = {
        {"silent but not a window yet", {{5s, 0, true}, {9999ms, 0, true}}},
        {"trickle fails at the window's end", {{5s, 100, true}, {10s, 200, false}}},
        {"steady at the floor", {{5s, 5000, true}, {10s, 10000, true}, {15s, 15000, true}}},
        {"fast, then a trickle",
         {{1s, 1000000, true}, {10s, 1000001, true}, {21s, 1000010, false}}},
        {"fast start doesn't hide a slow last window",
         {{2s, 50000, true}, {12s, 50000 + 9000, false}}},
    };
    for (const Row& row : rows) {
        RateFloor floor(1000, 10s);
        Play(floor, row.steps, row.name);
    }
}

TEST(RateFloorTest, NoFloorLetsEveryRateThrough) {
    RateFloor none(0, 10s);
    RateFloor noWindow(1000, 0s);
    Play(none, {{60s, 0, true}}, "no rate");
    Play(noWindow, {{60s, 0, true}}, "no window");
}

TEST(RateFloorTest, AResumedTransferCountsFromItsOwnStart) {
    RateFloor floor(1000, 10s);
    const RateFloor::Clock::time_point start{};
    floor.Begin(start, 500000); // half of it was already there
    EXPECT_TRUE(floor.Keeps(start + 10s, 510000));
    EXPECT_FALSE(floor.Keeps(start + 20s, 511000));
}

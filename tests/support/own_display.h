// A virtual X server of the test process's own. CTest runs every test of the
// suites that open windows in a process of its own, side by side with others;
// on one shared display their windows would take each other's focus and
// input, so each such process asks for a display of its own.
#pragma once

namespace sr_test {

// When SR_TEST_OWN_DISPLAY is set: starts Xvfb on a free display, points
// DISPLAY at it and stops it when the process ends (or dies). False when it
// was asked for and could not be had (the reason is on standard error).
bool StartOwnDisplayIfAsked();

} // namespace sr_test

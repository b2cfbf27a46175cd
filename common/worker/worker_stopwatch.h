// The shortest time a network worker takes before it reports its outcome, so
// that its owner's wait dialog never just flashes up and vanishes.
#pragma once

#include <chrono>

namespace sr {

class WorkerStopwatch {
public:
    // Starts now; the minimum is the settings' workerMinimumMs as it is now, so
    // a test that shortens it must do so before the worker starts.
    WorkerStopwatch();

    // Sleeps the calling thread until the minimum has passed since the start;
    // returns at once when it already has.
    void WaitOutMinimum() const;

private:
    std::chrono::steady_clock::time_point m_end;
};

} // namespace sr

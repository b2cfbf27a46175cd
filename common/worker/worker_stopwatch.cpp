#include "common/worker/worker_stopwatch.h"

#include "common/settings.h"

#include <thread>

namespace sr {

// A monotonic clock: a change of the wall clock during a request must neither
// cut the wait short nor stretch it.
WorkerStopwatch::WorkerStopwatch()
    : m_end(std::chrono::steady_clock::now() +
            std::chrono::milliseconds(Settings::Get().timings.workerMinimumMs)) {}

void WorkerStopwatch::WaitOutMinimum() const {
    std::this_thread::sleep_until(m_end);
}

} // namespace sr

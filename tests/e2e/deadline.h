// Waiting on a condition with a deadline: the end-to-end tests watch other
// processes, so every wait polls and gives up after a limit, never sleeps a
// fixed time in the hope that something has happened meanwhile.
#pragma once

#include <chrono>
#include <thread>

namespace sr_e2e {

// Polls `done` every `every` until it returns true (true) or `limit` has passed
// (false; `done` is asked one last time at the deadline).
template <typename Condition>
bool WaitUntil(std::chrono::milliseconds limit, Condition&& done,
               std::chrono::milliseconds every = std::chrono::milliseconds(100)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(every);
    }
    return done();
}

} // namespace sr_e2e

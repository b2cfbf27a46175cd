// A task queue that the test thread pumps, standing in for a GUI program's
// event loop as the dispatcher of the conversation layer: tasks posted from
// any thread run on the thread that pumps, in order. Since a conversation
// client waits for each answer, tests run clients on a thread of their own
// (RunBeside) while this thread pumps.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sr_test {

class TaskQueue {
public:
    // The dispatcher to hand to the layer; valid while the queue lives.
    std::function<void(std::function<void()>)> Dispatcher() {
        return [this](std::function<void()> task) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_tasks.push_back(std::move(task));
            m_ready.notify_one();
        };
    }

    // Runs queued tasks on this thread for about `ms` milliseconds.
    void Pump(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_ready.wait_until(lock, until, [this] { return !m_tasks.empty(); });
                if (m_tasks.empty()) {
                    return;
                }
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    // Pumps until `done` holds; false when it still doesn't after 5 s.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            Pump(10);
        }
        return true;
    }

    // Runs `body` on another thread and pumps until it returns.
    bool RunBeside(const std::function<void()>& body) {
        std::atomic<bool> done{false};
        std::thread thread([&] {
            body();
            done = true;
        });
        const bool finished = PumpUntil([&] { return done.load(); });
        thread.join();
        return finished;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_tasks;
};

} // namespace sr_test

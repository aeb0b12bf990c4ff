// A stop set from another thread, as a window or a watchdog sets it, and the time it
// took the code under test to give up after it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class StopLater {
public:
    using Clock = std::chrono::steady_clock;

    // Calls stop after delay, on a thread of its own.
    StopLater(std::function<void()> stop, std::chrono::milliseconds delay)
        : thread_([this, stop = std::move(stop), delay] {
            std::this_thread::sleep_for(delay);
            at_ = Clock::now();
            stop();
        })
    {
    }
    // Sets flag to value after delay.
    StopLater(std::atomic<unsigned char>& flag, unsigned char value, std::chrono::milliseconds delay)
        : StopLater([&flag, value] { flag = value; }, delay)
    {
    }
    ~StopLater() { join(); }
    StopLater(const StopLater&) = delete;
    StopLater& operator=(const StopLater&) = delete;

    // Called as soon as the stopped call has returned (or its thread was joined): how
    // long after the stop that was.
    Clock::duration sinceStop()
    {
        const Clock::time_point now = Clock::now();
        join();
        return now - at_;
    }

private:
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    Clock::time_point at_{};
    std::thread thread_;
};

// A stop of a call that keeps the user waiting, given by a timer of the window's own
// thread once it has ticked a few times: the ticks show that the thread goes on
// processing events during the call, and the time since the stop how soon the call
// gave up after it.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

class StopDuringCall {
public:
    using Clock = std::chrono::steady_clock;

    // Calls stop once, at the ticks-th tick of 20 ms.
    explicit StopDuringCall(std::function<void()> stop, int ticks = 5)
        : stop_(std::move(stop))
        , ticksToStop_(ticks)
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (++ticks_ < ticksToStop_)
                return;
            timer_.stop();
            at_ = Clock::now();
            stopped_ = true;
            stop_();
        });
        timer_.start();
    }

    bool stopped() const { return stopped_; }
    // Called as soon as the stopped call has returned.
    Clock::duration sinceStop() const { return Clock::now() - at_; }

private:
    std::function<void()> stop_;
    int ticksToStop_;
    int ticks_ = 0;
    bool stopped_ = false;
    Clock::time_point at_{};
    QTimer timer_;
};

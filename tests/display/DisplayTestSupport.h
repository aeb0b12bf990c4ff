// Builders shared by the display's tests: packets and channels with known samples,
// a stand-in for the frame that records the end of a run, and a run of a real
// acquisition thread.
#pragma once

#include "display/model/Acquisition.h"
#include "display/model/TraceChannel.h"
#include "display/model/TraceData.h"
#include "display/model/TraceGeometry.h"
#include "display/model/TraceStrokes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The wall clock in whole seconds, as the runs' clocks read it.
inline double WholeNow()
{
    return std::floor(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// A packet of the samples, the first at start, one every interval seconds.
inline std::unique_ptr<CDataPacket> MakeTestPacket(double start, double interval, const std::vector<std::int32_t>& samples)
{
    auto packet = std::make_unique<CDataPacket>();
    packet->sampleInterval = static_cast<float>(interval);
    packet->startTime = start;
    packet->endTime = start + (samples.empty() ? 0 : (samples.size() - 1) * interval);
    packet->sampleCount = static_cast<std::int32_t>(samples.size());
    packet->SetSamples(packet->sampleCount, samples.data());
    return packet;
}

// n samples of the same value.
inline std::vector<std::int32_t> Flat(int n, std::int32_t value)
{
    return std::vector<std::int32_t>(static_cast<size_t>(n), value);
}

// A channel with a trace rectangle of its own and packets appended as given.
inline std::unique_ptr<CTraceChannel> MakeTestChannel(const CBandRect& trace, std::int32_t rangeMin = -100,
                                                      std::int32_t rangeMax = 100)
{
    auto channel = std::make_unique<CTraceChannel>();
    channel->traceRect = trace;
    channel->rangeMin = rangeMin;
    channel->rangeMax = rangeMax;
    return channel;
}

// Stands in for the frame: records the end of the run.
class RecordingUi : public AcquisitionUi {
public:
    void PostAcquisitionEnded() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_ended;
        m_changed.notify_all();
    }
    bool WaitEnded(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [this] { return m_ended > 0; });
    }
    int Ended()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_ended;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_ended = 0;
};


// One run of an acquisition thread against a test server on loopback: the run flag,
// the traces, the frame's stand-in; runs buffer bufferedTime seconds unless a start
// says otherwise.
template <class Acquisition, class Options>
class AcquisitionRunRig {
public:
    AcquisitionRunRig(Options options, int bufferedTime)
        : acquisition(runFlag, std::move(options)), m_bufferedTime(bufferedTime)
    {
    }

    void Start(int port, DisplayClock clock = WholeNow) { Start(port, std::move(clock), m_bufferedTime); }

    void Start(int port, DisplayClock clock, int bufferedTime)
    {
        AcquisitionJob job;
        job.server = "127.0.0.1";
        job.port = port;
        job.bufferedTime = bufferedTime;
        job.clock = std::move(clock);
        runFlag = 1;
        ASSERT_TRUE(acquisition.Start(traces, job, ui));
    }

    // Clears the run flag as Stop does; the seconds until the thread posted its end.
    double Stop()
    {
        const auto stopped = std::chrono::steady_clock::now();
        runFlag = 0;
        acquisition.WakeForStop();
        ui.WaitEnded(std::chrono::milliseconds(40000));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
        acquisition.Join();
        return seconds;
    }

    // True once every channel holds a packet; gives up after the timeout.
    bool WaitForPackets(std::chrono::milliseconds timeout)
    {
        for (const auto until = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
            std::lock_guard<std::mutex> lock(traces.DataLock());
            bool all = true;
            for (const auto& channel : traces.Channels())
                all = all && !channel->Packets().empty();
            if (all)
                return true;
        }
        return false;
    }

    // Refreshes for a second and a half while the thread runs, as the user-interface
    // thread does: the window moved to end at now - delay, every channel laid out,
    // fitted, stroked and searched for gaps, timed by its own rate when byChannelRate.
    // The drawing steps made.
    size_t RefreshAlongside(double delay, int displayedTime, int bufferedTime, bool byChannelRate)
    {
        CStrokeList strokes;
        std::vector<GapBox> boxes;
        size_t drawn = 0;
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
             std::chrono::steady_clock::now() < until;) {
            traces.AdvanceTimeWindow(WholeNow() - delay, displayedTime, bufferedTime);
            traces.TrimPackets();
            std::lock_guard<std::mutex> lock(traces.DataLock());
            LayoutChannels(traces.Channels(), 800, 600, 34);
            const TimeWindow& window = traces.Window();
            for (const auto& channel : traces.Channels()) {
                const double interval = byChannelRate ? 1 / channel->samplesPerSecond : 0;
                FitChannelRange(*channel, kFitBuffered, window.displayedStart, window.displayedEnd, interval);
                ChannelStrokes(*channel, window.displayedStart, window.displayedEnd, 600, strokes, interval);
                GapBoxes(*channel, window.displayedStart, window.displayedEnd, boxes, interval);
                drawn += strokes.Ops().size();
            }
        }
        return drawn;
    }

    std::atomic<int> runFlag{0};
    CTraceData traces;
    RecordingUi ui;
    Acquisition acquisition;

private:
    int m_bufferedTime;
};

// Starts a run of a Rig made of args, stops it after it has had time to block in a
// read or between two connection attempts, and checks that its end was posted once;
// the seconds the stop took.
template <class Rig, class... Args>
double StopAfterAWhile(int port, Args&&... args)
{
    Rig rig(std::forward<Args>(args)...);
    rig.Start(port);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double seconds = rig.Stop();
    EXPECT_EQ(rig.ui.Ended(), 1);
    return seconds;
}

// What one timer tick of the real-time display costs with 30 channels at 100 samples
// per second and a full hour buffered: the packets of the tick appended to their
// channels (buffering), the time window advanced, old packets dropped, the bands laid
// out and everything drawn into the trace window's and the overview strip's bitmaps at
// the size of a desktop.  items_per_second counts the samples the tick draws.
#include "display/MainFrame.h"
#include "display/OverviewWnd.h"
#include "display/TraceWnd.h"
#include "display/model/WexAcquisition.h"
#include "wex/wex.h"

#include "display/DisplayGuiSupport.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kChannels = 30;
constexpr int kRate = 100;
constexpr int kBufferedSeconds = 3600;
constexpr int kTickSeconds = 2;  // REFRESHTIME 1: a refresh every second tick

// Packets of one second, as the live server sends them.
class PacketSource {
public:
    PacketSource()
        : m_samples(kRate)
    {
        std::memset(&m_packet, 0, sizeof m_packet);
        m_packet.factor = kRate;
        m_packet.multiplier = 1;
        m_packet.nsamp = kRate;
        m_packet.nbytes = 4 * kRate;
        m_packet.compress = WEX_COMPRESS_NONE;
        m_packet.datatype = WEX_INT32;
        m_packet.size = 4;
        std::memcpy(m_packet.name.sta, "BEN", 3);
        m_packet.data = reinterpret_cast<uint8_t*>(m_samples.data());
    }

    // The second starting at t of every channel.
    void Deliver(CTraceData& traces, double t)
    {
        for (int c = 0; c < kChannels; ++c) {
            std::snprintf(m_packet.name.chan, sizeof m_packet.name.chan, "%03d", c);
            for (int i = 0; i < kRate; ++i)
                m_samples[i] = static_cast<std::int32_t>(2500 * std::sin((t + i * 0.01) * (0.7 + 0.05 * c)) +
                                                         (i * 37 + c) % 200);
            m_packet.tofs = t;
            m_packet.tols = t + (kRate - 1) * 0.01;
            DeliverPacket(traces, m_packet);
        }
    }

private:
    std::vector<std::int32_t> m_samples;
    WEX_GENERIC_TS m_packet;
};

// A frame at the size of a desktop, running with an hour of 30 channels buffered, as
// after an hour of running.
class RunningDisplay {
public:
    RunningDisplay()
    {
        rig.UseFakeAcquisition();
        for (int c = 0; c < kChannels; ++c) {
            char channel[4];
            std::snprintf(channel, sizeof channel, "%03d", c);
            rig.stationList.MergeChannel("BEN", channel, "", kRate, 1);
        }
        frame = std::make_unique<MainFrame>(rig.context);
        frame->resize(1920, 1080);
        frame->show();
        QApplication::processEvents();
        frame->OnRun();
        for (t = rig.now - kBufferedSeconds; t < rig.now; t += 1)
            source.Deliver(Traces(), t);
        frame->TraceWnd()->Refresh();
    }
    ~RunningDisplay() { frame->OnStop(); }

    CTraceData& Traces() { return frame->TraceWnd()->Data(); }
    // The packets of one tick arrive and the clock moves on.
    void Buffer()
    {
        for (int s = 0; s < kTickSeconds; ++s, t += 1)
            source.Deliver(Traces(), t);
        rig.now += kTickSeconds;
    }
    std::int64_t SamplesShown() const { return std::int64_t(kChannels) * rig.settings.displayedTime * kRate; }

    DisplayRig rig;
    std::unique_ptr<MainFrame> frame;
    PacketSource source;
    double t = 0;
};

// The whole tick: buffering, trace window, overview strip.
void BM_RefreshTick(benchmark::State& state)
{
    RunningDisplay display;
    for (auto _ : state) {
        display.Buffer();
        display.frame->TraceWnd()->Refresh();
        display.frame->OverviewWnd()->Redraw();
    }
    state.SetItemsProcessed(state.iterations() * display.SamplesShown());
}
BENCHMARK(BM_RefreshTick)->Unit(benchmark::kMillisecond);

// Its parts: the trace window's refresh alone (time window, trimming, layout, drawing) ...
void BM_TraceWindowRefresh(benchmark::State& state)
{
    RunningDisplay display;
    for (auto _ : state)
        display.frame->TraceWnd()->Refresh();
    state.SetItemsProcessed(state.iterations() * display.SamplesShown());
}
BENCHMARK(BM_TraceWindowRefresh)->Unit(benchmark::kMillisecond);

// ... and the overview strip over the selected channel's buffered hour.
void BM_OverviewRedraw(benchmark::State& state)
{
    RunningDisplay display;
    for (auto _ : state)
        display.frame->OverviewWnd()->Redraw();
    state.SetItemsProcessed(state.iterations() * kBufferedSeconds * kRate);
}
BENCHMARK(BM_OverviewRedraw)->Unit(benchmark::kMillisecond);

} // namespace

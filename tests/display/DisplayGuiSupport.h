// What the display's window tests share: a context of their own (settings file in a
// scratch folder, station list, run flag, clock) and an acquisition that only
// records what the window asks of it.
#pragma once

#include "display/RealTimeApp.h"
#include "display/model/DisplayEdition.h"

#include "support/scratch_folder.h"

#include <QImage>
#include <QRect>
#include <atomic>
#include <memory>
#include <string>

// Records the calls of a run; posts its end only when the test says so.
class FakeAcquisition : public CAcquisition {
public:
    struct Log {
        int starts = 0;
        int wakes = 0;
        int joins = 0;
        bool refuseStart = false;
        CTraceData* traces = nullptr;
        AcquisitionUi* ui = nullptr;
        AcquisitionJob job;
    };
    explicit FakeAcquisition(Log& log) : m_log(log) {}
    bool Start(CTraceData& traces, const AcquisitionJob& job, AcquisitionUi& ui) override
    {
        ++m_log.starts;
        m_log.traces = &traces;
        m_log.ui = &ui;
        m_log.job = job;
        return !m_log.refuseStart;
    }
    void WakeForStop() override { ++m_log.wakes; }
    void Join() override { ++m_log.joins; }

private:
    Log& m_log;
};

class DisplayRig {
public:
    explicit DisplayRig(const DisplayEdition& edition = kWexEdition)
        : settings(edition.defaults)
        , context{edition, folder.file(std::string(edition.iniPath).substr(2)), settings, stationList, runFlag,
                  [this] { return now; }, {}}
    {
        InitDisplayResources(edition);
    }

    // Runs use the recording acquisition.
    void UseFakeAcquisition()
    {
        context.makeAcquisition = [this] { return std::make_unique<FakeAcquisition>(acquisitionLog); };
    }

    ScratchFolder folder{"display-gui"};
    DisplaySettings settings;
    CSelectionList stationList;
    std::atomic<int> runFlag{0};
    double now = 1118145600.0;  // 2005-06-07 12:00:00 UTC
    FakeAcquisition::Log acquisitionLog;
    DisplayContext context;
};

// The colours (0xRRGGBB) of the pictures' pixels.
inline constexpr QRgb kNavyPixel = 0x000080;
inline constexpr QRgb kGreyPixel = 0xC0C0C0;
inline constexpr QRgb kYellowPixel = 0xFFFF00;
inline constexpr QRgb kGapPixel = 0x0000C0;
inline constexpr QRgb kWhitePixel = 0xFFFFFF;

// The number of pixels of the colour (0xRRGGBB) in the rectangle of the picture.
inline int CountPixels(const QImage& image, const QRect& rect, QRgb colour)
{
    int count = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu);
    return count;
}

// What the frame, mouse, preview and printout tests share: a wfdisc table of "i4"
// sample files written into a temporary folder, and a data view that loads it with
// every channel chosen.
#pragma once

#include "tests/viewer/row_fixtures.h"
#include "viewer/DataView.h"
#include "support/scratch_folder.h"

#include <QImage>
#include <QPainter>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

class SampleTable {
public:
    // A segment of n samples from `start`; sample j has the value value(j).
    void Add(const char* sta, const char* chan, double start, double rate, int n,
             const std::function<std::int32_t(int)>& value)
    {
        const std::string dfile = std::string(sta) + chan + std::to_string(m_files++) + ".w";
        std::ofstream data(m_dir.filePath(QString::fromStdString(dfile)).toStdString(), std::ios::binary);
        for (int j = 0; j < n; ++j) {
            const auto v = static_cast<std::uint32_t>(value(j));
            const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
            data.write(bytes, sizeof bytes);
        }
        WfdiscRow row = StationRow(sta, chan, static_cast<float>(rate));
        row.time = start;
        row.nsamp = n;
        row.endtime = start + (n - 1) / rate;
        row.foff = 0;
        std::snprintf(row.datatype, sizeof row.datatype, "i4");
        std::snprintf(row.dir, sizeof row.dir, "%s", m_dir.path().toLocal8Bit().constData());
        std::snprintf(row.dfile, sizeof row.dfile, "%s", dfile.c_str());
        char line[WFDISC_LINE_BYTES + 1];
        EXPECT_EQ(wfdiscFormatLine(&row, line, sizeof line), int(WFDISC_LINE_BYTES));
        m_lines += line;
    }

    QString Write()
    {
        const QString path = m_dir.filePath(QStringLiteral("fixture.wfdisc"));
        std::ofstream(path.toStdString()) << m_lines;
        return path;
    }

    QString Folder() const { return m_dir.path(); }

private:
    ScratchFolder m_scratch{"viewer_frame"};
    QDir m_dir{QString::fromStdString(m_scratch.path())};
    std::string m_lines;
    int m_files = 0;
};

// Loads tables into `view` with every channel chosen and no sample-count limit.
inline void AcceptEveryChannel(CDataView& view)
{
    view.SetChannelChooser([](QWidget*, CStationCatalog&) { return true; });
    view.SetMaxCountsReader([] { return 1 << 30; });
}

// Sets the view's window and data range and draws anew.
inline void ShowWindow(CDataView& view, double start, double end, double dataStart, double dataEnd)
{
    view.Window() = DataViewWindow{start, end, dataStart, dataEnd};
    view.Render();
}

// What a widget shows, painted off screen.
inline QImage Grab(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

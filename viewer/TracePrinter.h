// One printout of what the data view shows, on one landscape page of a printer (or PDF
// file) the user picks: the header line typed in the print dialog, every displayed
// trace in its own strip with a scale bracket, its range and its name, a time axis with
// labelled ticks and grid lines, and a two-line footer naming the filter, the amplitude
// rule, the table and the time of printing. Everything is measured in the printer's own
// pixels; the traces are drawn by the view's trace drawing in its printing mode.
#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <ctime>
#include <functional>

class CDataView;
class QPainter;
class QPrinter;
class QWidget;

class CTracePrinter {
public:
    // Runs the print dialog: true on OK with the printer pointed at the chosen target
    // and the header text filled in.
    using DialogRunner = std::function<bool(QWidget* parent, QPrinter& printer, QString& header)>;
    // The time of printing, for the footer.
    using Clock = std::function<std::time_t()>;

    explicit CTracePrinter(CDataView& view);

    // Tests answer the dialog and fix the clock; nullptr restores the real ones.
    static void SetDialogRunner(DialogRunner runner);
    static void SetClock(Clock clock);

    // The whole command: dialog, landscape page, document "Lorvane Output". Cancel, or
    // a printer that cannot be opened, prints nothing and tells nothing.
    void PrintJob();

    // Takes the page's size in pixels and in millimetres (printable area).
    void SetPage(int widthPx, int heightPx, double widthMm, double heightMm);

    void PrintPage(QPainter& dc, const QString& header);
    void PrintFooter(QPainter& dc);
    void PrintTimeAxis(QPainter& dc, double start, double end, int left, int right, int margin);
    // Draws text on one line with its right edge at x, centred on the upward y.
    void DrawValueLabel(QPainter& dc, int x, int y, const QString& text);
    static QRect MeasureText(QPainter& dc, const QString& text);

    // The footer's two lines: filter and amplitude rule, then table and time.
    QString FooterText() const;

    int HorizontalMargin() const { return m_horzMargin; }
    int VerticalMargin() const { return m_vertMargin; }
    int HeaderBand() const { return m_headerBand; }
    int HeaderTextHeight() const { return m_headerHeight; }
    // Pixels of a height in millimetres down the page, truncated.
    int VerticalPixels(double mm) const;
    int HorizontalPixels(double mm) const;

private:
    void PrintTrace(QPainter& dc, int displayIndex, int bottom, int stripHeight);

    float m_pxPerMmX = 1;
    float m_pxPerMmY = 1;
    std::int32_t m_pageWidth = 0;
    std::int32_t m_pageHeight = 0;
    std::int32_t m_headerHeight = 0;
    std::int32_t m_headerBand = 0;
    std::int32_t m_vertMargin = 0;
    std::int32_t m_horzMargin = 0;
    CDataView& m_view;
};

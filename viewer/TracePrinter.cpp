/*
 * Lays out one printed page of the data view. PrintJob runs the print dialog (or a runner
 * installed for tests), opens a painter on the landscape printer, records the page size with
 * SetPage, and hands the painter to PrintPage. PrintPage draws the header line, then each
 * displayed trace in an equal strip, then the time axis and the footer. Every size comes from
 * millimetres through the per-axis pixel ratios that SetPage stores, so SetPage must run before
 * any drawing. The margins and header height are set by PrintPage and read by the strip layout,
 * while the dialog runner and clock live in function-local statics shared by all instances.
 */
#include "TracePrinter.h"

#include "viewer/model/Filter.h"
#include "PrintDlg.h"
#include "viewer/DataView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// One runner shared by every printer; it stays empty until SetDialogRunner fills it, and while it
// is empty PrintJob uses the real dialog.
CTracePrinter::DialogRunner& DialogRunnerSlot()
{
    static CTracePrinter::DialogRunner runner;
    return runner;
}

// The clock works the same way: while it is empty, FooterText reads std::time.
CTracePrinter::Clock& ClockSlot()
{
    static CTracePrinter::Clock clock;
    return clock;
}

// Shows the modal print dialog; on cancel neither the printer nor the header is touched.
bool RunPrintDialog(QWidget* parent, QPrinter& printer, QString& header)
{
    CPrintDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.ConfigurePrinter(printer);
    header = dialog.GetHeaderText();
    return true;
}

// The fonts of the page: the suite's DejaVu faces, sans for the traces and axis, serif for
// the footer.
QFont PageFont(const char* family, int pixelHeight, int weight, bool italic)
{
    QFont font(QString::fromLatin1(family));
    // The pixel size is held at 1, because a small millimetre height on a coarse device can
    // truncate to 0, which QFont does not accept.
    font.setPixelSize(std::max(pixelHeight, 1));
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    return font;
}

// One line of black text placed in a rectangle, in the font the painter holds.
void DrawPageText(QPainter& dc, const QString& text, int left, int top, int right, int bottom, unsigned flags)
{
    const QFont font = dc.font();
    gdi::Dc gdc(dc);  // takes the screen font: the page's is put back
    dc.setFont(font);
    gdc.SetTextColor(gdi::kBlack);
    gdc.DrawText(text, left, top, right, bottom, flags);
}

constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kSerif = "DejaVu Serif";

const std::array<const char*, 5> kAmpNames = {"Fixed", "Auto", "Auto0", "Auto1", "AutoA"};

// The first multiple of step at or after start; false when the start lies beyond what
// a 64-bit second count holds.
bool FirstMultiple(double start, std::int64_t step, std::int64_t& tick)
{
    // This limit is just below 2^63 (about 9.22e18), so the ceil and cast below cannot overflow;
    // the negated test also rejects NaN.
    constexpr double kLimit = 9.0e18;
    if (!(std::fabs(start) < kLimit))
        return false;
    const auto whole = static_cast<std::int64_t>(std::ceil(start));
    // Integer division truncates toward zero, so the bump applies only when q*step fell below.
    // Example: start 7.2 and step 5 give whole 8 and q 1; 5 < 8, so the tick is 10. Start -7 and
    // step 5 give q -1 and -5 >= -7, so the tick is -5.
    std::int64_t q = whole / step;
    if (q * step < whole)
        ++q;
    tick = q * step;
    return true;
}

} // namespace

CTracePrinter::CTracePrinter(CDataView& view) : m_view(view) {}

void CTracePrinter::SetDialogRunner(DialogRunner runner)
{
    DialogRunnerSlot() = std::move(runner);
}

void CTracePrinter::SetClock(Clock clock)
{
    ClockSlot() = std::move(clock);
}

// Truncates toward zero; for example, 30 mm at 23.6 px/mm gives 708.
int CTracePrinter::VerticalPixels(double mm) const
{
    return static_cast<int>(mm * m_pxPerMmY);
}

int CTracePrinter::HorizontalPixels(double mm) const
{
    return static_cast<int>(mm * m_pxPerMmX);
}

void CTracePrinter::SetPage(int widthPx, int heightPx, double widthMm, double heightMm)
{
    m_pageWidth = widthPx;
    m_pageHeight = heightPx;
    // A non-positive millimetre size keeps one pixel per millimetre rather than dividing by zero.
    m_pxPerMmX = widthMm > 0 ? static_cast<float>(widthPx / widthMm) : 1.0f;
    m_pxPerMmY = heightMm > 0 ? static_cast<float>(heightPx / heightMm) : 1.0f;
    // This relies on m_pxPerMmY having been set on the line above.
    m_headerBand = VerticalPixels(20);
}

void CTracePrinter::PrintJob()
{
    QPrinter printer(QPrinter::HighResolution);
    QString header;
    const DialogRunner& runner = DialogRunnerSlot();
    // A test runner, when one is set, stands in for the dialog with the same contract.
    if (!(runner ? runner(&m_view, printer, header) : RunPrintDialog(&m_view, printer, header)))
        return;
    // A native print target whose name matches no installed printer is dropped silently; PDF
    // output passes this test.
    if (printer.outputFormat() == QPrinter::NativeFormat && QPrinterInfo::printerInfo(printer.printerName()).isNull())
        return;
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Lorvane Output"));
    // Not full-page, so the width and height read below cover only the printable area, as SetPage
    // expects.
    printer.setFullPage(false);
    QPainter dc;
    if (!dc.begin(&printer))
        return;
    SetPage(printer.width(), printer.height(), printer.widthMM(), printer.heightMM());
    PrintPage(dc, header);
    dc.end();
}

QRect CTracePrinter::MeasureText(QPainter& dc, const QString& text)
{
    const QFontMetrics metrics(dc.font(), dc.device());
    return QRect(0, 0, metrics.horizontalAdvance(text), metrics.height());
}

void CTracePrinter::PrintPage(QPainter& dc, const QString& header)
{
    // save/restore around the page keeps the fonts set below from leaking back into the caller's
    // painter.
    dc.save();
    const int n = m_view.DisplayList().Count();
    m_vertMargin = VerticalPixels(30);
    m_horzMargin = HorizontalPixels(30);

    dc.setFont(PageFont(kSans, VerticalPixels(8), 400, true));
    const QRect extent = MeasureText(dc, header);
    // The header sits m_headerBand pixels below the top edge, one line tall, centred across the
    // whole page width.
    DrawPageText(dc, header, 0, m_headerBand, m_pageWidth, m_headerBand + extent.height(), gdi::kCenter | gdi::kNoClip);
    m_headerHeight = extent.height();

    if (n > 0) {
        // Each trace gets an equal share of the height left after the margin, the header band and
        // the header line. For example, page 4000, margin 700, band 470, header 60 and 3 traces
        // give g = 923; the remainder of the division stays blank under the header.
        const int g = (m_pageHeight - m_vertMargin - m_headerBand - m_headerHeight) / n;
        // Strip bottoms count upward from the page's foot (the H - y conversions below), so
        // display index 0 takes the lowest strip.
        for (int t = n - 1; t >= 0; --t)
            PrintTrace(dc, t, t * g + m_vertMargin, g);
    }
    const DataViewWindow& w = m_view.Window();
    PrintTimeAxis(dc, w.windowStart, w.windowEnd, m_horzMargin, m_pageWidth, m_vertMargin);
    PrintFooter(dc);
    dc.restore();
}

void CTracePrinter::PrintTrace(QPainter& dc, int displayIndex, int bottom, int stripHeight)
{
    // Maps the display slot to a trace index; an index that is negative or past the traces skips
    // the strip.
    const int k = m_view.DisplayList().TraceAt(displayIndex);
    if (k < 0 || k >= m_view.TraceCount())
        return;
    const CTrace& trace = m_view.TraceAt(k);
    const int stripTop = bottom + stripHeight;
    // The plot leaves 5 mm free at the top of its strip.
    const int plotTop = stripTop - VerticalPixels(5);
    const int H = m_pageHeight;
    {
        gdi::Dc gdc(dc);
        // The plot box is inset one pixel inside the strip and starts at the margin, while the
        // strip box spans the full page width.
        const TraceBox plot{m_horzMargin, m_pageWidth, bottom + 1, plotTop - 1};
        const TraceBox strip{0, m_pageWidth, bottom, stripTop};
        m_view.DrawTrace(displayIndex, gdc, m_vertMargin, plot, strip, H, true);
    }
    // The scale bracket: a 1 mm bar with two ticks 4 mm long.
    const int x = m_horzMargin;
    // Converted to downward rows and pulled 8 pixels inward from each end of the plot, so the
    // bracket spans the plot's height less 16 pixels.
    const int rowLow = H - bottom - 8;
    const int rowHigh = H - plotTop + 8;
    const int barWidth = std::max(HorizontalPixels(1), 1);
    // min and abs keep the rectangle valid when a very short strip makes rowHigh pass rowLow.
    dc.fillRect(QRect(x - barWidth / 2, std::min(rowLow, rowHigh), barWidth, std::abs(rowLow - rowHigh)), Qt::black);
    gdi::Dc gdc(dc);
    gdc.SetPen(gdi::kBlack);
    gdc.MoveTo(x, rowLow);
    gdc.LineTo(x + HorizontalPixels(4), rowLow);
    gdc.MoveTo(x, rowHigh);
    gdc.LineTo(x + HorizontalPixels(4), rowHigh);

    // Labels end 2 mm left of the bracket.
    const int textRight = x - HorizontalPixels(2);
    dc.setFont(PageFont(kSans, VerticalPixels(2), 100, false));
    // The range numbers are centred on the plot's top and on the strip's bottom, right-aligned to
    // textRight.
    DrawValueLabel(dc, textRight, plotTop, QString::number(trace.rangeMax));
    DrawValueLabel(dc, textRight, bottom, QString::number(trace.rangeMin));
    dc.setFont(PageFont(kSans, VerticalPixels(5), 700, false));
    // The name fills the strip's height in downward rows and starts 5 pixels from the left edge.
    DrawPageText(dc, QString::fromStdString(trace.station + "::" + trace.channel), 5, H - plotTop, textRight,
                 H - bottom, gdi::kLeft | gdi::kVCenter);
}

void CTracePrinter::DrawValueLabel(QPainter& dc, int x, int y, const QString& text)
{
    const QRect extent = MeasureText(dc, text);
    const int w = extent.width();
    const int h = extent.height();
    // y counts upward, and the text box is centred on it in downward rows. Example: page 1000, y
    // 300, h 21 give top 1000 - 311 = 689 and bottom 1000 - 290 = 710, a box 21 pixels tall.
    const int top = m_pageHeight - static_cast<int>(y + (h + 1) * 0.5);
    const int bottom = m_pageHeight - static_cast<int>(y - h * 0.5 + 0.5);
    DrawPageText(dc, text, x - w, top, x, bottom, gdi::kLeft | gdi::kVCenter | gdi::kNoClip);
}

void CTracePrinter::PrintTimeAxis(QPainter& dc, double start, double end, int left, int right, int margin)
{
    // A non-positive step would never advance the loop, so one second is used instead.
    std::int64_t step = m_view.TickStep();
    if (step <= 0)
        step = 1;
    std::int64_t tick = 0;
    // An empty or reversed window, or a start beyond the 64-bit second range, draws no axis.
    if (!(end > start) || !FirstMultiple(start, step, tick))
        return;
    gdi::Dc gdc(dc);
    gdc.SetPen(gdi::kBlack);
    dc.setFont(PageFont(kSans, VerticalPixels(3), 700, false));
    const int axisRow = m_pageHeight - margin;
    // Pixels per second across left to right.
    const double scale = (right - left) / (end - start);
    for (; static_cast<double>(tick) < end; tick += step) {
        QString timeOfDay;
        QString yearDay;
        // Ticks before 1970 have no time texts and are left out.
        if (TickLabelLines(static_cast<double>(tick), timeOfDay, yearDay)) {
            const int x = ClampToInt((static_cast<double>(tick) - start) * scale + left);
            const QRect e1 = MeasureText(dc, timeOfDay);
            const QRect e2 = MeasureText(dc, yearDay);
            const int a1 = e1.width() / 2 + 1;
            const int a2 = e2.width() / 2 + 1;
            // A label centred on a tick near the right edge would be cut there: it is
            // pulled in to end on the page, and its tick keeps its place.
            const int c1 = std::min(x, m_pageWidth - a1);
            const int c2 = std::min(x, m_pageWidth - a2);
            // A label that would begin left of the page edge drops the whole tick, grid line
            // included.
            if (c1 - a1 >= 0 && c2 - a2 >= 0) {
                const int top1 = axisRow + 1;
                const int top2 = top1 + e1.height() + 1;
                DrawPageText(dc, timeOfDay, c1 - a1, top1, c1 + a1, top1 + e1.height(), gdi::kCenter | gdi::kNoClip);
                DrawPageText(dc, yearDay, c2 - a2, top2, c2 + a2, top2 + e2.height(), gdi::kCenter | gdi::kNoClip);
                // The grid line runs from just below the header line down to the axis row.
                gdc.MoveTo(x, m_headerBand + m_headerHeight);
                gdc.LineTo(x, axisRow);
            }
        }
        // Stops before tick + step would overflow a 64-bit count.
        if (tick > std::numeric_limits<std::int64_t>::max() - step)
            break;
    }
}

QString CTracePrinter::FooterText() const
{
    const int filter = m_view.FilterIndex();
    const int amp = m_view.AmpModeValue();
    // Filter or amplitude indices outside their tables show "none" and an empty name,
    // respectively.
    const QString filterName = filter >= 0 && filter < FILTER_COUNT ? QString::fromLatin1(FilterTable[filter].name)
                                                                    : QStringLiteral("none");
    const QString ampName = amp >= 0 && amp < int(kAmpNames.size()) ? QString::fromLatin1(kAmpNames[amp]) : QString();
    const std::time_t now = ClockSlot() ? ClockSlot()() : std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX reentrant form; the footer shows local time.
    localtime_r(&now, &local);
    char when[128] = {};
    // Day and month names follow LC_TIME, which RestoreCLocale sets to C at start-up.
    std::strftime(when, sizeof when, "%H:%M:%S  %A, %B %d, %Y", &local);
    return QStringLiteral("Filter:%1, Amp:%2\nFile:%3 %4")
        .arg(filterName, ampName, m_view.TablePath(), QString::fromLatin1(when));
}

void CTracePrinter::PrintFooter(QPainter& dc)
{
    dc.setFont(PageFont(kSerif, VerticalPixels(3), 400, false));
    // Lines are drawn from the last one upward, each ending where the one below begins, so the
    // final line rests on the page's bottom edge.
    const QStringList lines = FooterText().split(QLatin1Char('\n'));
    int bottom = m_pageHeight;
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QRect extent = MeasureText(dc, *line);
        DrawPageText(dc, *line, 0, bottom - extent.height(), extent.width(), bottom, gdi::kLeft | gdi::kNoClip);
        bottom -= extent.height();
    }
}

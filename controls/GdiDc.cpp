/*
 * Implements the pictures' drawing context over a QPainter, plus three frame and label routines
 * built only on its calls. Dc keeps its own pen position m_pen beside the CGdiLine m_line, and
 * MoveTo moves both so solid and dotted lines start from the same point. Text has its own colour,
 * put into the painter's pen only while DrawText runs.
 */
#include "controls/GdiDc.h"

#include "controls/AnsiVarFont.h"

#include <algorithm>
#include <cstdlib>

namespace gdi {

QImage MakeBitmap(int width, int height)
{
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    image.fill(colorFromRef(kBlack));
    return image;
}

Dc::Dc(QPainter& painter) : m_p(painter), m_line(&painter)
{
    // Without antialiasing, lines and one-pixel fills land on whole pixels as the GDI rules
    // expect.
    m_p.setRenderHint(QPainter::Antialiasing, false);
    m_p.setFont(ansiVarFont());
    m_p.setPen(colorFromRef(kBlack));
}

void Dc::SetOrigin(int dx, int dy)
{
    // Reset first so that origins replace each other instead of adding up.
    m_p.resetTransform();
    m_p.translate(dx, dy);
}

void Dc::SetPen(std::uint32_t ref, bool dotted)
{
    m_p.setPen(colorFromRef(ref));
    m_dotted = dotted;
}

void Dc::SetTextColor(std::uint32_t ref)
{
    m_textColor = colorFromRef(ref);
}

void Dc::MoveTo(int x, int y)
{
    m_pen = QPoint(x, y);
    m_line.MoveTo(x, y);
}

void Dc::PlotPen()
{
    m_p.fillRect(QRect(m_pen, QSize(1, 1)), m_p.pen().color());
}

void Dc::LineTo(int x, int y)
{
    if (!m_dotted) {
        m_line.LineTo(x, y);
        m_pen = QPoint(x, y);
        return;
    }
    // Every other pixel, starting with the first; the dotted lines are the grid and
    // window markers, straight and short, so a pixel walk costs little.
    const int dx = x - m_pen.x();
    const int dy = y - m_pen.y();
    const int steps = std::max(std::abs(dx), std::abs(dy));
    // E.g. (0,0) to (5,0): steps 5, pixels at x 0, 2 and 4; the end pixel is never drawn, and a
    // zero-length line draws nothing.
    for (int i = 0; i < steps; i += 2)
        m_p.fillRect(QRect(m_pen.x() + dx * i / steps, m_pen.y() + dy * i / steps, 1, 1), m_p.pen().color());
    // Brings m_line to the end point, which the pixel walk did not move.
    MoveTo(x, y);
}

void Dc::FillRect(int left, int top, int right, int bottom, std::uint32_t ref)
{
    if (right > left && bottom > top)
        m_p.fillRect(gdiRect(left, top, right, bottom), colorFromRef(ref));
}

void Dc::DrawText(const QString& text, int left, int top, int right, int bottom, unsigned flags)
{
    int qt = Qt::TextSingleLine;
    // kCenter wins over kRight; kLeft is 0, so no horizontal flag means left.
    qt |= (flags & kCenter) ? Qt::AlignHCenter : (flags & kRight) ? Qt::AlignRight : Qt::AlignLeft;
    qt |= (flags & kVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
    if (flags & kNoClip)
        qt |= Qt::TextDontClip;
    const QPen pen = m_p.pen();
    m_p.setPen(m_textColor);
    m_p.drawText(gdiRect(left, top, right, bottom), qt, text);
    m_p.setPen(pen);
}

void DrawEdgeFrame(Dc& dc, int left, int top, int right, int bottom, std::uint32_t topLeft,
                   std::uint32_t bottomRight)
{
    dc.SetPen(topLeft);
    dc.MoveTo(left, top);
    // Each LineTo leaves out its end, so the top-right and bottom-left corner pixels stay as they
    // were.
    dc.LineTo(right, top);
    dc.MoveTo(left, top);
    dc.LineTo(left, bottom);
    dc.SetPen(bottomRight);
    dc.MoveTo(right, bottom);
    dc.LineTo(right, top);
    dc.MoveTo(right, bottom);
    dc.LineTo(left, bottom);
}

void DrawStripFrame(Dc& dc, int w, int h)
{
    // Grey is filled after white and wins where they overlap, such as the top-right pixel; e.g. w
    // 100, h 20 gives grey column 99 and grey row 19.
    dc.FillRect(1, 0, w, 1, kWhite);
    dc.FillRect(0, 0, 2, h, kWhite);
    dc.FillRect(w - 1, 0, w, h, kGrey);
    dc.FillRect(1, h - 1, w, h, kGrey);
}

void DrawLabelBox(Dc& dc, int left, int top, int bottom, std::int32_t rangeMin, std::int32_t rangeMax,
                  const QString& label)
{
    dc.FillRect(left, top, left + 99, bottom, kLightGrey);
    dc.SetPen(kBlack);
    dc.MoveTo(left + 92, bottom - 8);
    // The upright runs from bottom - 8 up to top + 9, its end pixel left out; the two ticks reach
    // x left + 95.
    dc.LineTo(left + 92, top + 8);
    dc.MoveTo(left + 92, bottom - 8);
    dc.LineTo(left + 96, bottom - 8);
    dc.MoveTo(left + 92, top + 8);
    dc.LineTo(left + 96, top + 8);
    dc.SetTextColor(kBlack);
    dc.DrawText(QString::number(rangeMax), left, top + 8, left + 90, top + 21, kRight);
    dc.DrawText(QString::number(rangeMin), left, bottom - 21, left + 90, bottom + 8, kRight);
    dc.DrawText(label, left + 5, top, left + 90, bottom, kLeft | kVCenter);
}

} // namespace gdi

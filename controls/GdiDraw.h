// Small drawing helpers that keep the pixel rules the programs were drawn with:
// a line leaves out its end pixel, a filled rectangle covers left to right - 1
// and top to bottom - 1, and colours come as 0x00BBGGRR references.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <cstdint>

class QPainter;

// A colour reference 0x00BBGGRR (0x00C00000 is dark blue).
constexpr QRgb rgbFromColorRef(std::uint32_t ref)
{
    return 0xFF000000u | ((ref & 0xFFu) << 16) | (ref & 0xFF00u) | ((ref >> 16) & 0xFFu);
}
inline QColor colorFromRef(std::uint32_t ref) { return QColor::fromRgb(rgbFromColorRef(ref)); }

// The rectangle (left, top) to (right, bottom), right and bottom not included.
inline QRect gdiRect(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// MoveTo/LineTo with a current position; each LineTo draws from the current
// position up to, not including, its end point, in the painter's pen colour
// (one pixel wide), and then moves there.
class CGdiLine
{
public:
    explicit CGdiLine(QPainter* painter) : m_painter(painter) {}
    void MoveTo(int x, int y) { m_pos = QPoint(x, y); }
    void LineTo(int x, int y);

private:
    QPainter* m_painter;
    QPoint m_pos;
};

// A one-pixel frame just inside `rect` in `color`.
void FrameRect(QPainter* painter, const QRect& rect, const QColor& color);

// The dotted focus frame just inside `rect`: every other pixel inverted, so
// drawing it twice takes it away again.
void DrawFocusRect(QPainter* painter, const QRect& rect);

// The drawing context of the waveform pictures (the viewer's data view and preview
// strip, the displays' trace bands, overview strip and data-processing window), on
// top of the GDI helpers: a pen position whose LineTo leaves out the end pixel, filled
// rectangles without their right and bottom edges, dotted lines, and texts placed in
// rectangles by the format flags of their calls. It draws through a QPainter, so one
// drawing routine serves off-screen bitmaps and the printer alike.
#pragma once

#include "controls/GdiDraw.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdint>

namespace gdi {

// Colour references used by the pictures.
inline constexpr std::uint32_t kDarkBlue = 0x00C00000;
inline constexpr std::uint32_t kYellow = 0x0000FFFF;
inline constexpr std::uint32_t kRed = 0x000000FF;
inline constexpr std::uint32_t kBlack = 0x00000000;
inline constexpr std::uint32_t kWhite = 0x00FFFFFF;
inline constexpr std::uint32_t kLightGrey = 0x00C0C0C0;
inline constexpr std::uint32_t kGrey = 0x00808080;

// A new RGB32 bitmap, black like a freshly made compatible bitmap.
QImage MakeBitmap(int width, int height);

// Text placement flags of DrawText that the pictures use.
enum TextFlags : unsigned {
    kLeft = 0,
    kCenter = 1,
    kRight = 2,
    kVCenter = 4,
    kNoClip = 8,
};

// Drawing state over one painter, which gets the programs' ANSI variable font.
class Dc {
public:
    explicit Dc(QPainter& painter);

    QPainter& Painter() { return m_p; }

    // Shifts every later coordinate (the viewport origin of a bitmap that holds only
    // part of the view: (-100, 0) puts client x 100 at the bitmap's column 0).
    void SetOrigin(int dx, int dy);

    void SetPen(std::uint32_t ref, bool dotted = false);
    void SetTextColor(std::uint32_t ref);

    void MoveTo(int x, int y);
    // Line from the pen to (x, y) without its end pixel; the pen moves there.
    void LineTo(int x, int y);
    // Sets the pixel under the pen (the end pixel LineTo leaves out).
    void PlotPen();

    // Fills left..right-1, top..bottom-1.
    void FillRect(int left, int top, int right, int bottom, std::uint32_t ref);

    // Draws one line of text placed in the rectangle by the flags.
    void DrawText(const QString& text, int left, int top, int right, int bottom, unsigned flags);

private:
    QPainter& m_p;
    CGdiLine m_line;
    QPoint m_pen;
    bool m_dotted = false;
    QColor m_textColor{Qt::black};
};

// The parts of a picture that the viewer and the real-time display draw alike.

// A frame of one-pixel lines around left..right, top..bottom: topLeft along the top
// and left edges, bottomRight along the right and bottom ones (white over black
// looks raised, grey over white sunken).
void DrawEdgeFrame(Dc& dc, int left, int top, int right, int bottom, std::uint32_t topLeft,
                   std::uint32_t bottomRight);

// The raised frame, two pixels wide, of a w by h overview strip: white top and left,
// grey right and bottom.
void DrawStripFrame(Dc& dc, int w, int h);

// The grey label box of a trace from column left over the rows top to bottom - 1: the
// scale bracket between the range's two ends, the maximum and minimum beside it, and
// the label, vertically centred.
void DrawLabelBox(Dc& dc, int left, int top, int bottom, std::int32_t rangeMin, std::int32_t rangeMax,
                  const QString& label);

} // namespace gdi

/*
 * Draws the parts shared by the band pictures onto a gdi::Dc. Band rectangles count from the
 * bottom of the picture, and each is turned into top-down rows by subtracting it from the picture
 * height.
 */
#include "display/BandDraw.h"

#include "controls/BlitBitmap.h"
#include "controls/GdiDc.h"
#include "display/DisplayColours.h"
#include "util/util.h"

QString TimeText(double t, int layout)
{
    const char* text = dttostr(t, layout);
    // A null text from dttostr, as for a layout it leaves blank, becomes an empty QString.
    return text ? QString::fromLatin1(text) : QString();
}

void StartPicture(gdi::Dc& dc, int width, int height)
{
    dc.FillRect(0, 0, width, height, kNavy);
    dc.SetPen(gdi::kBlack);
    dc.MoveTo(0, 0);
    dc.LineTo(0, height);
}

void DrawLabelBox(gdi::Dc& dc, const CBandRect& band, std::int32_t rangeMin, std::int32_t rangeMax,
                  const QString& label, int height)
{
    // Example: with height 400, a band from bottom 100 to top 160 gives rows 240 down to 300.
    gdi::DrawLabelBox(dc, band.left, height - band.top, height - band.bottom, rangeMin, rangeMax, label);
}

void DrawAxisFrame(gdi::Dc& dc, int width, int height, int axisHeight)
{
    gdi::DrawEdgeFrame(dc, 103, height - (axisHeight - 1), width - 1, height - 1, gdi::kWhite, gdi::kBlack);
}

void PaintPicture(gdi::Dc& dc, const QImage& bitmap, const CBandRect* selected)
{
    BlitBitmap(dc.Painter(), 0, 0, bitmap);
    if (selected == nullptr)
        return;
    const CBandRect& band = *selected;
    const int height = bitmap.height();
    // The frame sits 4 pixels inside the label column, whose divider is at left + 100, and 4
    // pixels inside the band's top and bottom.
    const int x0 = band.left + 4;
    const int x1 = band.left + 96;
    const int yT = height - (band.top - 4);
    const int yB = height - (band.bottom + 4);
    gdi::DrawEdgeFrame(dc, x0, yT, x1, yB, gdi::kGrey, gdi::kWhite);
    // The white edges are two pixels wide here.
    dc.MoveTo(x1 + 1, yB);
    dc.LineTo(x1 + 1, yT);
    dc.MoveTo(x1, yB + 1);
    dc.LineTo(x0, yB + 1);
}

void DrawGapBoxes(gdi::Dc& dc, const std::vector<GapBox>& boxes, int rowTop, int rowBottom)
{
    for (const GapBox& box : boxes)
        dc.FillRect(box.left, rowTop, box.right, rowBottom, kGapBlue);
}

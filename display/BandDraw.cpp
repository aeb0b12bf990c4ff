#include "display/BandDraw.h"

#include "display/DisplayColours.h"
#include "display/DisplayTime.h"
#include "viewer/DataViewGdi.h"
#include "viewer/MainFrameBlit.h"

QString TimeText(double t, int layout)
{
    const char* text = dttostr(t, layout);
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
    const int l = band.left;
    const int rowTop = height - band.top;
    const int rowBottom = height - band.bottom;
    dc.FillRect(l, rowTop, l + 99, rowBottom, gdi::kLightGrey);

    // The scale bracket between the range's two ends.
    dc.SetPen(gdi::kBlack);
    dc.MoveTo(l + 92, rowBottom - 8);
    dc.LineTo(l + 92, rowTop + 8);
    dc.MoveTo(l + 92, rowBottom - 8);
    dc.LineTo(l + 96, rowBottom - 8);
    dc.MoveTo(l + 92, rowTop + 8);
    dc.LineTo(l + 96, rowTop + 8);

    dc.SetTextColor(gdi::kBlack);
    dc.DrawText(QString::number(rangeMax), l, rowTop + 8, l + 90, rowTop + 21, gdi::kRight);
    dc.DrawText(QString::number(rangeMin), l, rowBottom - 21, l + 90, rowBottom + 8, gdi::kRight);
    dc.DrawText(label, l + 5, rowTop, l + 90, rowBottom, gdi::kLeft | gdi::kVCenter);
}

void DrawAxisFrame(gdi::Dc& dc, int width, int height, int axisHeight)
{
    const int top = height - (axisHeight - 1);
    dc.SetPen(gdi::kWhite);
    dc.MoveTo(103, top);
    dc.LineTo(width - 1, top);
    dc.MoveTo(103, top);
    dc.LineTo(103, height - 1);
    dc.SetPen(gdi::kBlack);
    dc.MoveTo(width - 1, height - 1);
    dc.LineTo(width - 1, top);
    dc.MoveTo(width - 1, height - 1);
    dc.LineTo(103, height - 1);
}

void PaintPicture(gdi::Dc& dc, const QImage& bitmap, const CBandRect* selected)
{
    BlitBitmap(dc.Painter(), 0, 0, bitmap);
    if (selected == nullptr)
        return;
    const CBandRect& band = *selected;
    const int height = bitmap.height();
    const int x0 = band.left + 4;
    const int x1 = band.left + 96;
    const int yT = height - (band.top - 4);
    const int yB = height - (band.bottom + 4);
    dc.SetPen(gdi::kGrey);
    dc.MoveTo(x0, yT);
    dc.LineTo(x1, yT);
    dc.MoveTo(x0, yT);
    dc.LineTo(x0, yB);
    dc.SetPen(gdi::kWhite);
    dc.MoveTo(x1, yB);
    dc.LineTo(x1, yT);
    dc.MoveTo(x1 + 1, yB);
    dc.LineTo(x1 + 1, yT);
    dc.MoveTo(x1, yB);
    dc.LineTo(x0, yB);
    dc.MoveTo(x1, yB + 1);
    dc.LineTo(x0, yB + 1);
}

void DrawGapBoxes(gdi::Dc& dc, const std::vector<GapBox>& boxes, int rowTop, int rowBottom)
{
    for (const GapBox& box : boxes)
        dc.FillRect(box.left, rowTop, box.right, rowBottom, kGapBlue);
}

// The parts of a picture that the trace window and the data-processing window draw
// alike: a band's label box with its scale bracket, range and name; the frame of the
// time-axis strip; the sunken frame around a selected label box; time texts.
#pragma once

#include "display/model/TraceGeometry.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace gdi {
class Dc;
}

// The text of a time in a layout of dttostr, or an empty text when the time cannot
// be broken down.
QString TimeText(double t, int layout);

// The start of a picture of bands: the navy background and the black line down the
// left edge.
void StartPicture(gdi::Dc& dc, int width, int height);

// The grey label box at the left of the band, of the window height H: the scale
// bracket, the range's maximum and minimum, and the label, vertically centred.
void DrawLabelBox(gdi::Dc& dc, const CBandRect& band, std::int32_t rangeMin, std::int32_t rangeMax,
                  const QString& label, int height);

// The frame of the time-axis strip axisHeight high along the bottom, from x 103 to
// width - 1: white on top and left, black on the right and bottom.
void DrawAxisFrame(gdi::Dc& dc, int width, int height, int axisHeight);

// Copies a finished picture to the window's origin and, when a band is selected,
// draws the frame that makes its label box look sunken.
void PaintPicture(gdi::Dc& dc, const QImage& bitmap, const CBandRect* selected);

// The boxes over the parts of a trace without data, in gap blue, over the rows
// rowTop to rowBottom - 1.
void DrawGapBoxes(gdi::Dc& dc, const std::vector<GapBox>& boxes, int rowTop, int rowBottom);

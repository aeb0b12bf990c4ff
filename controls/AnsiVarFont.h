// The traces' labels, the axes and the dialogs use one proportional font of a
// fixed pixel size, DejaVu Sans, so text measures the same on every machine and in
// every test.
#pragma once

#include <QFont>

// Pixel size of the em of ansiVarFont(); its line height is 13 pixels, which the
// layouts of the dialogs and the data view count on.
constexpr int kAnsiVarFontPixelSize = 11;

// The suite's fixed proportional font.
QFont ansiVarFont();

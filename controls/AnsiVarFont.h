// The programs drew their traces, labels and axes in the Windows "ANSI variable"
// font. Here that is DejaVu Sans at a fixed pixel size, so text measures the
// same on every machine and in every test.
#pragma once

#include <QFont>

// Pixel size of the em of ansiVarFont(); its line height is 13 pixels like the
// original's.
constexpr int kAnsiVarFontPixelSize = 11;

// The suite's fixed proportional font.
QFont ansiVarFont();

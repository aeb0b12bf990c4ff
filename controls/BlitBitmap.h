// Copying a finished picture into a painter: the whole bitmap, or the bitmap from a
// source offset on (the part of the source beyond its edges is simply not there).
#pragma once

#include <QImage>
#include <QPainter>

// The whole bitmap with its top-left corner at (x, y).
void BlitBitmap(QPainter& dc, int x, int y, const QImage& bitmap);

// The bitmap from (sourceX, sourceY) on, at (x, y), in a rectangle of the bitmap's
// full size.
void BlitBitmapPart(QPainter& dc, int x, int y, const QImage& bitmap, int sourceX, int sourceY);

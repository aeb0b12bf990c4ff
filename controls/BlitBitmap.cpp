/*
 * Draws a whole image, or the image from a source offset, at a point; a null image draws nothing.
 */
#include "controls/BlitBitmap.h"

void BlitBitmap(QPainter& dc, int x, int y, const QImage& bitmap)
{
    if (!bitmap.isNull())
        dc.drawImage(x, y, bitmap);
}

void BlitBitmapPart(QPainter& dc, int x, int y, const QImage& bitmap, int sourceX, int sourceY)
{
    if (!bitmap.isNull())
        dc.drawImage(x, y, bitmap, sourceX, sourceY, bitmap.width(), bitmap.height());
}

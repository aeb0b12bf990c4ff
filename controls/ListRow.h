// Painting one row of an owner-drawn report list: a check-box state image in
// front of the first column, each column's text cut short with "..." until it
// fits its column, the selection highlight when asked for, and the focus frame.
#pragma once

#include <QRect>
#include <QString>

class QPainter;
class CReportList;

// What the list hands its owner for one row.
struct ListRowDraw
{
    QPainter* dc = nullptr;
    const CReportList* list = nullptr;
    int item = 0;      // row index
    QRect rcItem;      // the whole row, all columns, in the painter's coordinates
    bool selected = false;
    bool focused = false;
};

// Paints the row: columns 0 to columnCount - 1 with the texts of the list;
// selected rows in the highlight colours when `highlight` is on.
void DrawListRow(const ListRowDraw& dis, int columnCount, bool highlight);

// Draws `text` 2 pixels right of and 1 pixel below the cell's corner, fitted
// with FitTextWithEllipsis, clipped to the cell, on the cell filled with the
// painter's background colour, in its pen colour.
void DrawCellText(QPainter* dc, const QString& text, const QRect& cell);

// Shortens `text` from its end and appends "..." so that it fits `width` - 4
// pixels in the painter's font; the shortened text with "..." and a terminator
// must also fit `bufferSize` characters. True when the text fits as it is (a
// width below 4 counts as unlimited) or was shortened; false, with the text
// unchanged, when not even "..." fits.
bool FitTextWithEllipsis(QPainter* dc, QString& text, int bufferSize, int width);

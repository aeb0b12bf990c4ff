// Resources known by number: strings, cursors, icons and bitmaps.
//
// Each program keeps its pictures in its own .qrc under ":/cursor/<id>",
// ":/icon/<id>" and ":/bitmap/<name>" (an .xpm or .png file); the controls'
// own (the link and hover cursors 134 to 136 and the check boxes
// "CHECKUNCHECK") live under ":/controls/..." and serve when a program has
// none of that number. Strings are a table each program fills at start-up.
#pragma once

#include <QCursor>
#include <QPixmap>
#include <QString>

// The program's string table.
void SetStringResource(int id, const QString& text);
// The text of string `id`, or an empty text when there is none.
QString LoadStringResource(int id);

// Loads cursor `id` with its hot spot (an .xpm cursor carries it in its
// header). False, and *cursor untouched, when no such cursor exists.
bool LoadCursorResource(int id, QCursor* cursor);

// Icon `id` at its own size; a null pixmap when there is none.
QPixmap LoadIconResource(int id);

// Bitmap `name` (a number as text, or a name such as "CHECKUNCHECK"); a null
// pixmap when there is none.
QPixmap LoadBitmapResource(const QString& name);

// Cuts a strip of `count` images of `width` pixels out of a bitmap, with
// `transparent` made see-through (an image list with a mask colour).
QList<QPixmap> MakeImageList(const QPixmap& strip, int width, int count, const QColor& transparent);

// The two 16 by 16 check-box state images of the report lists: 0 unticked,
// 1 ticked, from "CHECKUNCHECK" with pure red as the transparent colour.
QList<QPixmap> LoadCheckBoxImages();

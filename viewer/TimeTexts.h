// The viewer's typed-in window start: epoch seconds (UTC) to text and back, in the
// month-day layout (0) and the year-day layout (any other value) of the set-time dialog.
#pragma once

#include <QString>

// Epoch seconds to "MM.DD.YYYY hh:mm:ss" (layout 0) or "YYYY.DDD-hh:mm:ss" (any other
// layout); the millisecond is rounded into the second, not shown. A time before 1970
// (the unset window start -1 among them) gives an empty text.
QString FormatViewerTime(double time, int layout);

// A typed time back to epoch seconds; -1 when the text holds a letter, lacks a field,
// or a field is out of range (years before 1970 included). Any non-digit separates.
double ParseUserTime(const QString& text, int layout);

// The year-day part of ParseUserTime: the form is picked by the length of the text
// ("yy:ddd-hh:mm:ss:msc" down to "yyyy"); -1 for any other length or a field out of range.
double ParseYearDayTime(const QString& text);

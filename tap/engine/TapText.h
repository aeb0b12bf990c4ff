// Small text helpers of the data tap: the folder part of a path and the time texts
// the dialogs show in the user's chosen layout.
#pragma once

#include <string>

// The folder part of a path: the text before the last '/'.  The root stays itself
// ("/x.wfdisc" gives "/"); a bare file name gives an empty text.
std::string PathDirectory(const std::string& path);

// The folder a table's sample files go into: its PathDirectory, or "." for a bare
// file name.
std::string TableFolder(const std::string& tablePath);

// Epoch seconds as text in layout 0 "MM.DD.YYYY hh:mm:ss", 1 "YYYY.DDD-hh:mm:ss" or
// 2 "hh:mm:ss DD.MM.YYYY".  The millisecond is rounded like the time splitter does
// (so it may carry into the second) and not shown.  Any other layout falls back to 0.
std::string FormatTapTime(double seconds, int layout);

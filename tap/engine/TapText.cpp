/*
 * Derives the folder part of a path, the folder for a table's sample files, and a time text in the
 * user's chosen layout.
 */
#include "tap/engine/TapText.h"

#include "util/util.h"

std::string PathDirectory(const std::string& path)
{
    // Only '/' counts as a separator, so "data/x.wfdisc" gives "data".
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string TableFolder(const std::string& tablePath)
{
    const std::string folder = PathDirectory(tablePath);
    // "x.wfdisc" gives ".".
    return folder.empty() ? std::string(".") : folder;
}

std::string FormatTapTime(double seconds, int layout)
{
    // The buffer is sized by the library's own length constant.
    char text[UTIL_DIALOGTIME_BUFLEN];
    return utilDialogTimeText(seconds, layout, text);
}

#include "tap/engine/TapText.h"

#include "util/util.h"

#include <cstdio>

std::string PathDirectory(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string FormatTapTime(double seconds, int layout)
{
    int year = 0, doy = 0, hour = 0, minute = 0, second = 0, msec = 0;
    utilSplitTime(seconds, &year, &doy, &hour, &minute, &second, &msec);

    char text[64];
    if (layout == 1) {
        std::snprintf(text, sizeof text, "%04d.%03d-%02d:%02d:%02d", year, doy, hour, minute, second);
        return text;
    }
    int month = 0, day = 0;
    utilDoyToMonthDay(year, doy, &month, &day);
    if (layout == 2)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d.%02d.%04d", hour, minute, second, day, month, year);
    else
        std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", month, day, year, hour, minute, second);
    return text;
}

// What the main dialog's sources share: check-box states and text conversions.
#pragma once

#include <QString>
#include <string>

// State images of the lists' check boxes.
inline constexpr int kStateUnchecked = 1;
inline constexpr int kStateChecked = 2;

inline QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

// A layout the dialog can show; an edited settings file may hold any number.
inline int UsableLayout(int timeFormat)
{
    return timeFormat >= 0 && timeFormat <= 2 ? timeFormat : 0;
}

// The program-wide settings of a data tap and their keys in its settings file
// (".\Quellor.ini", ".\Pellith.ini").
//
// The settings file path is fixed once at start (profileFixPath) and passed in, so
// tests work on a file of their own.
#pragma once

#include "tap/engine/TapTraits.h"

#include <string>
#include <vector>

inline constexpr const char* kTapConfigSection = "-CONFIG-";
inline constexpr const char* kTapDefaultServer = "localhost";

struct TapSettings {
    // The built-in values of the tap: the default server and the tap's own port.
    explicit TapSettings(const TapTraits& traits)
        : port(traits.defaultPort)
    {
    }

    std::string serverName = kTapDefaultServer;
    int port;
    int outputByteOrder = 0;  // 0 little-endian sample files ("i2", "i4"), 1 big-endian ("s2", "s4")
    int timeFormat = 0;       // layout of every time text, see FormatTapTime
    std::string wfdiscFolder; // start folder of the next save dialog
    std::string wfdiscPath;   // table of the current or last retrieval
};

// A text value of the settings file: at most room - 1 characters.
std::string ReadSettingText(const std::string& section, const std::string& key, const char* def, unsigned room,
                            const std::string& iniPath);

// Reads SERVER, PORT, OUTPUTBYTEORDER, TIMEFORMAT and WFDDIR.  An empty or missing
// SERVER or PORT keeps the current value; a PORT without leading digits gives 0.  A
// missing file leaves every setting as it is.
void LoadConfig(TapSettings& settings, const std::string& iniPath);

// Options OK: PORT, OUTPUTBYTEORDER and TIMEFORMAT as "%d".
void SaveOptions(const TapSettings& settings, const std::string& iniPath);

// Exit: SERVER and WFDDIR.
void SaveServerConfig(const TapSettings& settings, const std::string& iniPath);

// The time window kept between runs as whole epoch seconds (64-bit).
struct TapTimeWindow {
    double begin = 0;
    double end = 0;
};
TapTimeWindow LoadTimeWindow(const std::string& iniPath);

// Writes TIMEEND, then TIMEBEG, as whole seconds (the fraction cut off) when both
// are at least 0; otherwise writes nothing.
void SaveTimes(double begin, double end, const std::string& iniPath);

// The widths of the channel list's columns as the user left them: "Columns Width",
// Width, comma-separated.  At most count of them, each as the C library's decimal
// conversion reads it; none when the key is missing or empty.
std::vector<int> LoadColumnWidths(int count, const std::string& iniPath);

// Writes the widths, comma-separated, cut to what the key holds.
void SaveColumnWidths(const std::vector<int>& widths, const std::string& iniPath);

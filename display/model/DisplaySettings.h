// The six settings of a display, kept in section "-CONFIG-" of its settings file:
// which server to ask, how much time to show and to keep, how often to refresh and
// how far behind the clock to stay.
#pragma once

#include <string>

struct DisplaySettings {
    std::string server;    // SERVER
    int port = 0;          // PORT
    int displayedTime = 0; // DISPLAYEDTIME, seconds shown in the bands
    int bufferedTime = 0;  // BUFFEREDTIME, seconds of data kept; acquisition starts this far back
    int refreshTime = 0;   // REFRESHTIME, one refresh every REFRESHTIME + 1 timer ticks
    int delay = 0;         // DELAY, seconds the live edge stays behind the clock
};

// The ranges the settings pages enforce.
inline constexpr int kMinWindowSeconds = 1;
inline constexpr int kMaxWindowSeconds = 86400;
inline constexpr int kMinRefreshTime = 1;
inline constexpr int kMaxRefreshTime = 60;
inline constexpr int kMinDelay = 0;
inline constexpr int kMaxDelay = 3600;
inline constexpr int kMinPort = 10000;

// The leading decimal integer of a text as the C run-time's atoi reads it (leading
// blanks, an optional sign, digits up to the first other character; none gives 0),
// held to the range of int.
int LeadingInteger(const char* text);

// Reads the six keys of "-CONFIG-" from the file into settings, in the order SERVER,
// PORT, DISPLAYEDTIME, BUFFEREDTIME, REFRESHTIME, DELAY; a missing or empty key keeps
// the current value, a value longer than 127 characters is cut there.  The four time
// settings are held to the ranges of the settings pages: a file may hold 0, a
// negative or a huge value, which would divide by zero, stop the refresh or hang the
// axis.  PORT is taken as it reads.
void LoadConfigSettings(DisplaySettings& settings, const std::string& iniPath);

// What the settings pages write when they are applied, each value as "%d".
// Display parameters: DISPLAYEDTIME, BUFFEREDTIME, REFRESHTIME, DELAY.
void SaveDisplayParams(const DisplaySettings& settings, const std::string& iniPath);
// Network: SERVER (as typed, also when empty), then PORT.
void SaveNetworkSettings(const DisplaySettings& settings, const std::string& iniPath);

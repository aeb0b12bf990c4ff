// The viewer's settings file ".\lorvane.ini", which it only reads: the gain steps of
// the AMP menu and the most samples a trace may span in a freshly chosen window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr int kMaxGainSteps = 20;
inline constexpr int kDefaultMaxCounts = 6000;

// ".\lorvane.ini" as an absolute path in the folder the program started in.
std::string ViewerIniPath();

// [GAIN] gain0 ... gain19, up to the first missing or empty key (at most 63 characters each).
std::vector<std::string> ReadGainStepTexts(const std::string& iniPath);

// [START] MAXCOUNTS, read anew at every call; a missing key or a value not above 0
// gives 6000 (a limit of 0 or less would leave the view an empty or reversed window).
int ReadMaxCounts(const std::string& iniPath = ViewerIniPath());

// A gain item's text ("GAINx2", "GAIN/1.5"): the factor it multiplies the gain by.
// False when the marker is not "x", "X" or "/", or the number is missing, 0 or negative.
bool ParseGainStep(std::string_view itemText, double& factor);

/*
 * Reads the viewer's settings file and turns gain menu texts into factors. ReadGainStepTexts and
 * ReadMaxCounts query the profile file at the path they are given. ParseGainStep checks the "GAIN"
 * prefix and the marker, then hands the rest to ReadGainNumber.
 */
#include "viewer/model/ViewerSettings.h"

#include "platform/profile.h"

namespace {

bool IsDigit(std::string_view text, std::size_t i)
{
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// Reads "digits[separators digits]" from text at pos: the integer part plus the
// fraction digits as a decimal fraction. False when no digit comes first.
bool ReadGainNumber(std::string_view text, std::size_t pos, double& value)
{
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    if (!IsDigit(text, pos))
        return false;
    double whole = 0;
    while (IsDigit(text, pos))
        whole = whole * 10 + (text[pos++] - '0');
    // Any run of dots, commas or spaces separates the fraction, so "1,5", "1.5" and "1 5" all give
    // 1.5; a separator with no digits after it leaves the fraction 0.
    while (pos < text.size() && (text[pos] == '.' || text[pos] == ',' || text[pos] == ' '))
        ++pos;
    double fraction = 0;
    double scale = 0.1;
    while (IsDigit(text, pos)) {
        fraction += (text[pos++] - '0') * scale;
        scale /= 10;
    }
    value = negative ? -(whole + fraction) : whole + fraction;
    return true;
}

} // namespace

std::string ViewerIniPath()
{
    return profileFixPath(".\\lorvane.ini");
}

std::vector<std::string> ReadGainStepTexts(const std::string& iniPath)
{
    std::vector<std::string> steps;
    for (int i = 0; i < kMaxGainSteps; ++i) {
        char value[64] = {};
        const std::string key = "gain" + std::to_string(i);
        profileGetString("GAIN", key.c_str(), "", value, sizeof value, iniPath.c_str());
        // The first empty key ends the list, so steps after a gap are never read.
        if (value[0] == '\0')
            break;
        steps.emplace_back(value);
    }
    return steps;
}

int ReadMaxCounts(const std::string& iniPath)
{
    const int value = static_cast<int>(profileGetInt("START", "MAXCOUNTS", kDefaultMaxCounts, iniPath.c_str()));
    return value > 0 ? value : kDefaultMaxCounts;
}

bool ParseGainStep(std::string_view itemText, double& factor)
{
    // The size test guarantees that index 4 exists before the marker is read.
    if (!itemText.starts_with("GAIN") || itemText.size() < 5)
        return false;
    const char marker = itemText[4];
    const bool divide = marker == '/';
    if (!divide && marker != 'x' && marker != 'X')
        return false;
    double number = 0;
    // A missing, zero or negative number would flatten, blow up or mirror every trace.
    if (!ReadGainNumber(itemText, 5, number) || !(number > 0))
        return false;
    // "GAIN/4" gives 1 / 4 = 0.25, and "GAINx2" gives 2.
    factor = divide ? 1 / number : number;
    return true;
}

/*
 * Reads and writes the keys of "-CONFIG-". Every read goes through ReadKey, so a missing key
 * leaves the value alone, and each save writes its group of keys through one ProfileBatch.
 */
#include "display/model/DisplaySettings.h"

#include "platform/profile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>

namespace {

const char* const kConfigSection = "-CONFIG-";

// The key's text, at most 127 characters; "" when the key is missing or empty.
std::string ReadKey(const char* key, const std::string& iniPath)
{
    // Zeroed and 128 bytes long, so the text is NUL-terminated and at most 127 characters.
    char buffer[128] = {};
    profileGetString(kConfigSection, key, "", buffer, sizeof buffer, iniPath.c_str());
    return buffer;
}

void ReadInteger(const char* key, int& value, const std::string& iniPath)
{
    const std::string text = ReadKey(key, iniPath);
    // Text that is present but has no digits, such as "abc", still sets the value to 0.
    if (!text.empty())
        value = LeadingInteger(text.c_str());
}

void ReadSeconds(const char* key, int& value, int low, int high, const std::string& iniPath)
{
    ReadInteger(key, value, iniPath);
    // The clamp applies even when the key is missing, so an out-of-range starting value is pulled
    // into range too.
    value = std::clamp(value, low, high);
}

void WriteInteger(ProfileBatch& batch, const char* key, int value)
{
    batch.write(kConfigSection, key, std::to_string(value).c_str());
}

} // namespace

int LeadingInteger(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f')
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 + (*text - '0');
        // Capping at INT_MAX + 1 keeps a long run of digits from overflowing long long, and still
        // lets "-2147483648" come back as INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    // For example, "99999999999" gives INT_MAX and "-99999999999" gives INT_MIN.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void LoadConfigSettings(DisplaySettings& settings, const std::string& iniPath)
{
    const std::string server = ReadKey("SERVER", iniPath);
    if (!server.empty())
        settings.server = server;
    ReadInteger("PORT", settings.port, iniPath);
    ReadSeconds("DISPLAYEDTIME", settings.displayedTime, kMinWindowSeconds, kMaxWindowSeconds, iniPath);
    ReadSeconds("BUFFEREDTIME", settings.bufferedTime, kMinWindowSeconds, kMaxWindowSeconds, iniPath);
    ReadSeconds("REFRESHTIME", settings.refreshTime, kMinRefreshTime, kMaxRefreshTime, iniPath);
    ReadSeconds("DELAY", settings.delay, kMinDelay, kMaxDelay, iniPath);
}

void SaveDisplayParams(const DisplaySettings& settings, const std::string& iniPath)
{
    ProfileBatch batch(iniPath);
    WriteInteger(batch, "DISPLAYEDTIME", settings.displayedTime);
    WriteInteger(batch, "BUFFEREDTIME", settings.bufferedTime);
    WriteInteger(batch, "REFRESHTIME", settings.refreshTime);
    WriteInteger(batch, "DELAY", settings.delay);
}

void SaveNetworkSettings(const DisplaySettings& settings, const std::string& iniPath)
{
    ProfileBatch batch(iniPath);
    batch.write(kConfigSection, "SERVER", settings.server.c_str());
    WriteInteger(batch, "PORT", settings.port);
}

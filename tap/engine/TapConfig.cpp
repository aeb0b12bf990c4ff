/*
 * Reads and writes the tap's program-wide settings, the saved time window and the channel list's
 * column widths in the settings file. Texts go through ReadSettingText, which reads into a buffer
 * of the given room and cuts it to the length profileGetString returns. Numbers are read with
 * profileGetInt and profileGetInt64, with a default of 0. SaveOptions, SaveServerConfig and
 * SaveTimes collect their keys in a ProfileBatch and commit once, while SaveColumnWidths writes
 * its single key directly.
 */
#include "tap/engine/TapConfig.h"

#include "platform/profile.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {

// Room for the texts of this section.
constexpr unsigned kConfigTextRoom = 4096;

constexpr const char* kColumnsSection = "Columns Width";
constexpr const char* kColumnsKey = "Width";
constexpr unsigned kColumnsTextRoom = 128;

std::string ReadConfigText(const char* key, const char* def, const std::string& iniPath)
{
    return ReadSettingText(kTapConfigSection, key, def, kConfigTextRoom, iniPath);
}

void WriteConfigInt(ProfileBatch& batch, const char* key, int value)
{
    // Any 32-bit int fits, even "-2147483648" with its 11 characters.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    batch.write(kTapConfigSection, key, text);
}

void WriteWholeSeconds(ProfileBatch& batch, const char* key, double seconds)
{
    char text[32];
    // The cast drops the fraction toward zero, so 1700000000.9 is written as "1700000000".
    std::snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(seconds));
    batch.write(kTapConfigSection, key, text);
}

} // namespace

std::string ReadSettingText(const std::string& section, const std::string& key, const char* def, unsigned room,
                            const std::string& iniPath)
{
    // The buffer holds room bytes and is then cut to the length that was read.
    std::string text(room, '\0');
    text.resize(profileGetString(section.c_str(), key.c_str(), def, text.data(), room, iniPath.c_str()));
    return text;
}

void LoadConfig(TapSettings& settings, const std::string& iniPath)
{
    const std::string server = ReadConfigText("SERVER", "", iniPath);
    if (!server.empty())
        settings.serverName = server;

    // The current port is passed as the default, so a missing key reads back the same number. Text
    // such as "abc" gives 0 through atoi.
    const std::string port = ReadConfigText("PORT", std::to_string(settings.port).c_str(), iniPath);
    if (!port.empty())
        settings.port = std::atoi(port.c_str());

    settings.outputByteOrder = static_cast<int>(profileGetInt(kTapConfigSection, "OUTPUTBYTEORDER", 0, iniPath.c_str()));
    settings.timeFormat = static_cast<int>(profileGetInt(kTapConfigSection, "TIMEFORMAT", 0, iniPath.c_str()));
    settings.wfdiscFolder = ReadConfigText("WFDDIR", "", iniPath);
}

void SaveOptions(const TapSettings& settings, const std::string& iniPath)
{
    ProfileBatch batch(iniPath);
    WriteConfigInt(batch, "PORT", settings.port);
    WriteConfigInt(batch, "OUTPUTBYTEORDER", settings.outputByteOrder);
    WriteConfigInt(batch, "TIMEFORMAT", settings.timeFormat);
    batch.commit();
}

void SaveServerConfig(const TapSettings& settings, const std::string& iniPath)
{
    ProfileBatch batch(iniPath);
    batch.write(kTapConfigSection, "SERVER", settings.serverName.c_str());
    batch.write(kTapConfigSection, "WFDDIR", settings.wfdiscFolder.c_str());
    batch.commit();
}

TapTimeWindow LoadTimeWindow(const std::string& iniPath)
{
    TapTimeWindow window;
    // A missing key gives 0, meaning no window.
    window.begin = static_cast<double>(profileGetInt64(kTapConfigSection, "TIMEBEG", 0, iniPath.c_str()));
    window.end = static_cast<double>(profileGetInt64(kTapConfigSection, "TIMEEND", 0, iniPath.c_str()));
    return window;
}

void SaveTimes(double begin, double end, const std::string& iniPath)
{
    // Beyond this a double no longer converts to a 64-bit integer safely.
    constexpr double kLimit = 9.0e18;
    // The negated form also rejects NaN, because every comparison with NaN is false. For example,
    // begin -1 writes nothing, and 9.0e18 stays below the int64 maximum of about 9.22e18.
    if (!(begin >= 0 && end >= 0 && begin < kLimit && end < kLimit))
        return;
    ProfileBatch batch(iniPath);
    WriteWholeSeconds(batch, "TIMEEND", end);
    WriteWholeSeconds(batch, "TIMEBEG", begin);
    batch.commit();
}

std::vector<int> LoadColumnWidths(int count, const std::string& iniPath)
{
    const std::string text = ReadSettingText(kColumnsSection, kColumnsKey, "", kColumnsTextRoom, iniPath);
    std::vector<int> widths;
    if (text.empty())
        return widths;
    // Trace for "80,120,60" with count 2: at=0 finds the comma at 2 and takes "80". at becomes 3,
    // finds the comma at 6 and takes "120", and the loop stops at two widths. With count 5, the
    // third piece has no comma, so substr reads to the end, takes "60" and breaks. An empty piece
    // reads as 0, and a count of 0 or less returns nothing.
    for (std::string::size_type at = 0; static_cast<int>(widths.size()) < count; ++at) {
        const std::string::size_type comma = text.find(',', at);
        widths.push_back(std::atoi(text.substr(at, comma - at).c_str()));
        if (comma == std::string::npos)
            break;
        at = comma;
    }
    return widths;
}

void SaveColumnWidths(const std::vector<int>& widths, const std::string& iniPath)
{
    std::string text;
    for (const int width : widths) {
        if (!text.empty())
            text += ',';
        text += std::to_string(width);
    }
    // Keeps the text within what LoadColumnWidths reads back with the same room.
    text.resize(std::min<std::size_t>(text.size(), kColumnsTextRoom - 1));
    profileWriteString(kColumnsSection, kColumnsKey, text.c_str(), iniPath.c_str());
}

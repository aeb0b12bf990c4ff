/*
 * Keeps the station catalogue as a map of stations by name, each owning its channels under
 * "channel.location" keys, and moves it to and from the settings file. LoadFromIni reads the
 * -STATIONS- section's N and STATION%d names, then each station's own section of N, Selected and
 * CH%d keys. SaveToIni writes the same layout back in one batch, numbering channel keys by
 * orderIndex. AddChannel and AddChannelTo skip channels already present. CopyStations makes a deep
 * copy so a query can fill a catalogue apart, and TakeChannelTimes carries begin and end spans
 * across two maps by station name and channel key.
 */
#include "tap/engine/StationList.h"

#include "platform/profile.h"
#include "tap/engine/TapConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kStationsSection = "-STATIONS-";
// Room for names and codes in the settings file.
constexpr unsigned kNameRoom = 16;
// A rate is written with 17 significant digits, so it needs more room than a name.
constexpr unsigned kRateRoom = 64;

int ReadInt(const std::string& section, const std::string& key, const std::string& iniPath)
{
    // A missing key reads as 0.
    return static_cast<int>(profileGetInt(section.c_str(), key.c_str(), 0, iniPath.c_str()));
}

void WriteText(ProfileBatch& batch, const std::string& section, const std::string& key, const std::string& value)
{
    batch.write(section.c_str(), key.c_str(), value.c_str());
}

// The N of a list's section, bounded by the keys the section holds: a count edited
// beyond them would only read missing keys, for as long as it says.
int ReadListCount(const std::string& section, const std::string& iniPath)
{
    // For example, N=500 in a section with 40 keys gives 40. A negative N stays negative, so the
    // caller's read loop runs zero times.
    const long long count = ReadInt(section, "N", iniPath);
    return static_cast<int>(std::min<long long>(count, profileKeyCount(section.c_str(), iniPath.c_str())));
}

std::string Numbered(const char* format, int number)
{
    // Only short formats such as "CH%d" and "STATION%d" are passed, and they fit easily; snprintf
    // would cut anything longer.
    char key[48];
    std::snprintf(key, sizeof key, format, number);
    return key;
}

std::string ChannelKeyName(int index, const char* suffix)
{
    // For example, index 3 and ".SpS" give "CH3.SpS".
    return Numbered("CH%d", index) + suffix;
}

// Enough digits that atof gives back the very same double.
std::string FormatRate(double rate)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", rate);
    return text;
}

} // namespace

CStation::CStation(std::string stationName)
    : name(std::move(stationName))
{
}

std::string CStation::ChannelKey(const std::string& channel, const std::string& location)
{
    // For example, "BHZ" and "00" give "BHZ.00". The two-blank location "  " is not empty, so it
    // gives "BHZ.  ", while an empty location gives "BHZ" alone.
    return location.empty() ? channel : channel + "." + location;
}

CChannel& CStation::AddChannel(const std::string& channel, const std::string& location, double rate, double begin,
                               double end, int selected)
{
    auto entry = std::make_unique<CChannel>();
    entry->samplesPerSecond = rate;
    entry->channelCode = channel;
    entry->locationCode = location;
    entry->selected = selected;
    entry->begin = begin;
    entry->end = end;
    // The first channel of a station gets 0. channelCount is the N that SaveToIni writes.
    entry->orderIndex = channelCount++;
    // The reference is taken before the move. It stays valid after the move because the unique_ptr
    // keeps the same object at the same address inside the map.
    CChannel& added = *entry;
    // operator[] replaces any channel already filed under this key.
    channels[ChannelKey(channel, location)] = std::move(entry);
    return added;
}

CChannel* CStation::FindChannel(const std::string& channel, const std::string& location)
{
    const auto found = channels.find(ChannelKey(channel, location));
    // The pointer is owned by the map and is valid only while that entry stays in it.
    return found == channels.end() ? nullptr : found->second.get();
}

bool IsSafeStreamPart(const std::string& text, std::size_t maxLength, bool allowBlank)
{
    if (text.size() > maxLength)
        return false;
    // Empty or all-blank text is decided by allowBlank alone, so two blanks pass as a location
    // where blanks are allowed. A blank inside other text, as in "A B", fails the check below.
    if (text.find_first_not_of(' ') == std::string::npos)
        return allowBlank;
    // ASCII only, whatever the locale says a letter is.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

StationMap CopyStations(const StationMap& stations)
{
    StationMap copy;
    for (const auto& [name, station] : stations) {
        // channelCount is copied along with the channels, so channels added to the copy continue
        // the original numbering.
        auto entry = std::make_unique<CStation>(station->name);
        entry->selected = station->selected;
        entry->channelCount = station->channelCount;
        for (const auto& [key, channel] : station->channels)
            entry->channels[key] = std::make_unique<CChannel>(*channel);
        copy[name] = std::move(entry);
    }
    return copy;
}

void TakeChannelTimes(StationMap& into, const StationMap& from)
{
    for (const auto& [name, source] : from) {
        // Stations and channels missing from into are skipped rather than created.
        const auto station = into.find(name);
        if (station == into.end())
            continue;
        for (const auto& [key, channel] : source->channels) {
            const auto target = station->second->channels.find(key);
            if (target == station->second->channels.end())
                continue;
            target->second->begin = channel->begin;
            target->second->end = channel->end;
        }
    }
}

CStationList::CStationList(std::string iniPath, bool locationCodes)
    : m_iniPath(std::move(iniPath))
    , m_locationCodes(locationCodes)
{
    // The default constructor leaves m_iniPath empty and loads nothing.
    LoadFromIni();
}

CStation* CStationList::FindStation(const std::string& name)
{
    const auto found = stations.find(name);
    return found == stations.end() ? nullptr : found->second.get();
}

void CStationList::AddChannel(const std::string& station, const std::string& channel, const std::string& location,
                              double rate)
{
    AddChannelTo(stations, station, channel, location, rate);
}

void CStationList::AddChannelTo(StationMap& map, const std::string& station, const std::string& channel,
                                const std::string& location, double rate)
{
    // operator[] inserts an empty pointer for a new name, which is filled on the next line.
    std::unique_ptr<CStation>& entry = map[station];
    if (!entry)
        entry = std::make_unique<CStation>(station);
    // A channel added here gets the rate, begin and end of 0, and is not selected.
    if (entry->FindChannel(channel, location) == nullptr)
        entry->AddChannel(channel, location, rate, 0, 0, 0);
}

void CStationList::RemoveAll()
{
    stations.clear();
}

void CStationList::LoadFromIni()
{
    // The count is read before the clear. A missing file gives 0 and leaves an empty catalogue.
    const int count = ReadListCount(kStationsSection, m_iniPath);
    RemoveAll();
    for (int i = 0; i < count; ++i) {
        // Names are read with room 16, so at most 15 characters.
        const std::string name = ReadSettingText(kStationsSection, Numbered("STATION%d", i), "", kNameRoom, m_iniPath);
        // A name listed again would read the same section into the same station.
        if (name.empty() || stations.contains(name))
            continue;
        auto station = std::make_unique<CStation>(name);
        // Each station's channels live in a section named after the station.
        const int channels = ReadListCount(name, m_iniPath);
        station->selected = ReadInt(name, "Selected", m_iniPath) != 0;
        for (int c = 0; c < channels; ++c) {
            const std::string code = ReadSettingText(name, ChannelKeyName(c, ""), "", kNameRoom, m_iniPath);
            // The rate is kept as text and converted with atof. An empty or missing value gives 0.
            const std::string rate = ReadSettingText(name, ChannelKeyName(c, ".SpS"), "", kRateRoom, m_iniPath);
            std::string location;
            if (m_locationCodes) {
                // A missing key and an empty value both end up as two blanks. Without location
                // codes the location stays empty, so the channel is keyed by its code alone.
                location = ReadSettingText(name, ChannelKeyName(c, ".LCODE"), "  ", kNameRoom, m_iniPath);
                if (location.empty())
                    location = "  ";
            }
            // Any nonzero value becomes 1.
            const int selected = ReadInt(name, ChannelKeyName(c, ".Selected"), m_iniPath) != 0 ? 1 : 0;
            station->AddChannel(code, location, std::atof(rate.c_str()), 0, 0, selected);
        }
        stations[name] = std::move(station);
    }
}

void CStationList::SaveToIni() const
{
    // Hundreds of keys: one pass over the file instead of one per key.
    ProfileBatch batch(m_iniPath);
    // STATION keys are numbered 0 to size-1 in the map's name order, not in their order in the
    // file.
    WriteText(batch, kStationsSection, "N", std::to_string(stations.size()));
    int i = 0;
    for (const auto& [name, station] : stations) {
        WriteText(batch, kStationsSection, Numbered("STATION%d", i++), name);
        // N is channelCount, and channel keys below use orderIndex. A channel therefore keeps its
        // number from load or add, even though the map iterates channels by key.
        WriteText(batch, name, "N", std::to_string(station->channelCount));
        WriteText(batch, name, "Selected", station->selected ? "1" : "0");
        for (const auto& [key, channel] : station->channels) {
            const int k = channel->orderIndex;
            WriteText(batch, name, ChannelKeyName(k, ""), channel->channelCode);
            WriteText(batch, name, ChannelKeyName(k, ".SpS"), FormatRate(channel->samplesPerSecond));
            if (m_locationCodes)
                WriteText(batch, name, ChannelKeyName(k, ".LCODE"), channel->locationCode);
            WriteText(batch, name, ChannelKeyName(k, ".Selected"), channel->selected ? "1" : "0");
        }
    }
    batch.commit();
}

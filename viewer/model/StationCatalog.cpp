/*
 * Builds the catalogue row by row: a row adds its station, or for a known station its channel, so
 * the first row of each fixes its place and rate.
 */
#include "viewer/model/StationCatalog.h"

#include <algorithm>
#include <cctype>

#include "util/wfdiscio.h"

bool EqualNoCase(const std::string& a, const std::string& b)
{
    // The four-iterator std::equal is false when the lengths differ; each byte goes through
    // unsigned char so tolower never sees a negative value.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

void CStationCatalog::AddRow(const WfdiscRow& row)
{
    const CChannelEntry channel{row.chan, static_cast<double>(row.samprate), 1};
    auto station = std::find_if(m_stations.begin(), m_stations.end(),
                                [&](const CStationEntry& s) { return s.name == row.sta; });
    if (station == m_stations.end()) {
        m_stations.push_back(CStationEntry{row.sta, {channel}});
        return;
    }
    // A channel already present keeps its first rate and its selection.
    const bool known = std::any_of(station->channels.begin(), station->channels.end(),
                                   [&](const CChannelEntry& c) { return EqualNoCase(c.name, channel.name); });
    if (!known)
        station->channels.push_back(channel);
}

void CStationCatalog::CopyFrom(const CStationCatalog& other)
{
    if (&other != this)
        m_stations = other.m_stations;
}

void CStationCatalog::Clear()
{
    m_stations.clear();
}

// The stations and channels found in a loaded wfdisc table, with each channel's sample
// rate and whether the user has chosen it for display. The channel dialog edits a copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WfdiscRow;

struct CChannelEntry {
    std::string name;  // the wfdisc chan
    double rate = 0.0; // samples per second of the first row seen for the channel
    int32_t selected = 1;
};

struct CStationEntry {
    std::string name;  // the wfdisc sta
    std::vector<CChannelEntry> channels;
};

// Stations and their channels stand in the order of their first row in the table.
// Station names are unique by exact comparison, a station's channel names ignoring case.
class CStationCatalog {
public:
    // Adds the row's station and channel unless present; a new channel is selected.
    void AddRow(const WfdiscRow& row);
    void CopyFrom(const CStationCatalog& other);
    void Clear();

    int StationCount() const { return static_cast<int>(m_stations.size()); }
    const CStationEntry& Station(int i) const { return m_stations[i]; }
    CStationEntry& Station(int i) { return m_stations[i]; }
    int ChannelCount(int station) const { return static_cast<int>(m_stations[station].channels.size()); }
    const CChannelEntry& Channel(int station, int channel) const { return m_stations[station].channels[channel]; }
    CChannelEntry& Channel(int station, int channel) { return m_stations[station].channels[channel]; }

private:
    std::vector<CStationEntry> m_stations;
};

// ASCII comparison ignoring letter case, as the catalogue and its dialog compare names.
bool EqualNoCase(const std::string& a, const std::string& b);

// The station catalogue: what a server offers (stations, their channels and rates,
// the time span held for each) and the user's choices, kept in the settings file
// between runs.  The protocol's queries fill it (TapProtocol.h).
#pragma once

#include <map>
#include <memory>
#include <string>

class CChannel {
public:
    double samplesPerSecond = 0;
    std::string channelCode;
    std::string locationCode = "  "; // two blanks when the stream has none; empty where
                                     // the tap's channels have no location codes
    int selected = 0;                // 1 = ticked for retrieval
    double begin = 0;                // oldest sample the server holds; 0 = none reported
    double end = 0;                  // newest sample the server holds; 0 = none reported
    int orderIndex = 0;              // position in the station; numbers the settings keys
};

class CStation {
public:
    explicit CStation(std::string name);
    virtual ~CStation() = default;

    // Files a new channel under its key with the next order index.
    CChannel& AddChannel(const std::string& channel, const std::string& location, double rate, double begin,
                         double end, int selected);
    CChannel* FindChannel(const std::string& channel, const std::string& location);

    // "channel.location", or the channel code alone when there is no location code.
    static std::string ChannelKey(const std::string& channel, const std::string& location);

    std::string name;
    bool selected = false; // opened in the channel list
    std::map<std::string, std::unique_ptr<CChannel>> channels;
    int channelCount = 0;
};

// True when a stream name part from a server is safe to keep: letters, digits, '-'
// and '_' only, at most maxLength of them; a blank part is accepted where allowBlank.
// Such names can neither leave the table's folder as file names nor break a
// "+"-joined request or a settings line.
bool IsSafeStreamPart(const std::string& text, std::size_t maxLength, bool allowBlank);

using StationMap = std::map<std::string, std::unique_ptr<CStation>>;

// A copy of every station and channel, for a query that works on a catalogue of its
// own while the user's stays in use.
StationMap CopyStations(const StationMap& stations);

// Sets begin and end of every channel of into to those of the same station and
// channel in from; channels that only one of them holds keep their spans.
void TakeChannelTimes(StationMap& into, const StationMap& from);

class CStationList {
public:
    // Loads the catalogue from the settings file at iniPath.  With locationCodes the
    // settings keep each channel's location code (CH%d.LCODE).
    explicit CStationList(std::string iniPath, bool locationCodes = true);
    // An empty catalogue apart from the settings file, for a query to fill.
    CStationList() = default;
    virtual ~CStationList() = default;

    // Adds a channel unless the station already holds its "channel.location" key; a
    // new channel is not selected and has no time span.
    void AddChannel(const std::string& station, const std::string& channel, const std::string& location,
                    double rate);
    void RemoveAll();
    void LoadFromIni();
    void SaveToIni() const;

    CStation* FindStation(const std::string& name);

    // AddChannel on a map of its own: a query builds the new catalogue apart and swaps
    // it in once it is complete, so a failed query leaves the user's catalogue.
    static void AddChannelTo(StationMap& map, const std::string& station, const std::string& channel,
                             const std::string& location, double rate);

    StationMap stations;

private:
    std::string m_iniPath;
    bool m_locationCodes = true;
};

// The station catalogue: what a server offers (stations, their channels and rates,
// the time span held for each) and the user's choices, kept in the settings file
// between runs.
#pragma once

#include <map>
#include <memory>
#include <string>

class CChannel {
public:
    double samplesPerSecond = 0;
    std::string channelCode;
    std::string locationCode = "  "; // two blanks when the stream has none
    int selected = 0;                // 1 = ticked for retrieval
    double begin = 0;                // oldest sample the server holds; 0 = none reported
    double end = 0;                  // newest sample the server holds; 0 = none reported
    int orderIndex = 0;              // position in the station; numbers the settings keys
};

class CStation {
public:
    explicit CStation(std::string name);
    virtual ~CStation() = default;

    // Files a new channel under "channel.location" with the next order index.
    CChannel& AddChannel(const std::string& channel, const std::string& location, double rate, double begin,
                         double end, int selected);
    CChannel* FindChannel(const std::string& channel, const std::string& location);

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

// Connection of a catalogue query.  Queries make one connection attempt so that a
// stopped server answers at once.
struct WexQueryTarget {
    std::string server;
    int port = 39136;
};

using StationMap = std::map<std::string, std::unique_ptr<CStation>>;

class CStationList {
public:
    // Loads the catalogue from the settings file at iniPath.
    explicit CStationList(std::string iniPath);
    virtual ~CStationList() = default;

    // Adds a channel unless the station already holds its "channel.location" key; a
    // new channel is not selected and has no time span.
    void AddChannel(const std::string& station, const std::string& channel, const std::string& location,
                    double rate);
    void RemoveAll();
    void LoadFromIni();
    void SaveToIni() const;

    // Replaces the catalogue with the server's configuration list.  Records whose
    // names are not safe are left out.  On failure the catalogue stays as it was.
    // 1 when the list arrived, else 0.
    int QueryWexConfig(const WexQueryTarget& target);
    // Sets begin and end of the channels the server's state-of-health list names.
    // 1 when the list arrived, else 0 (the caller beeps); the catalogue is unchanged.
    int QueryWexTimes(const WexQueryTarget& target);

    CStation* FindStation(const std::string& name);

    StationMap stations;

private:
    static void AddChannelTo(StationMap& map, const std::string& station, const std::string& channel,
                             const std::string& location, double rate);

    std::string m_iniPath;
};

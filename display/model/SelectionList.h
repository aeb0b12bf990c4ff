// The display's list of stations, each with its channels and a Selected mark per
// channel: a run shows exactly the selected channels, in list order.  The list is
// kept in the settings file, filled from the server's stream configuration on
// request and edited on the Channels page.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct DisplaySettings;

struct CSelectionChannel {
    double samplesPerSecond = 0;  // 0 or less: unknown, shown as "-"
    std::string channelCode;
    std::string locationCode;
    int selected = 0;             // 0 or 1
};

class CSelectionStation {
public:
    explicit CSelectionStation(std::string name) : name(std::move(name)) {}

    void AddChannel(const std::string& channel, const std::string& location, double samplesPerSecond, int selected);

    std::string name;
    std::vector<std::unique_ptr<CSelectionChannel>> channels;
};

// A location code of a stream without one, as the Wex library writes it.
inline constexpr const char* kNoLocationCode = "  ";

class CSelectionList {
public:
    CSelectionList() = default;
    CSelectionList(const CSelectionList& other) { CopyFrom(other); }
    CSelectionList& operator=(const CSelectionList& other);

    void RemoveAll();
    // Adds the channel unless the first station of that name (ignoring case) already
    // has a channel of that code and location (both ignoring case); a station not yet
    // listed is appended with it.
    void MergeChannel(const std::string& station, const std::string& channel, const std::string& location,
                      double samplesPerSecond, int selected);
    // RemoveAll, then every channel of other merged in, in order.
    void CopyFrom(const CSelectionList& other);
    int CountSelected() const;

    // The first station whose name equals name ignoring case, or null.
    CSelectionStation* FindStation(const std::string& name) const;

    // Reads "-STATIONS-" and the station sections: the stations and channels numbered
    // below their counts, skipping stations without a name.  Only numbers for which
    // the file holds keys are read, so a huge count costs nothing.  An empty or blank
    // location code reads back as the two blanks of a stream without one; a list
    // without location codes reads none.
    void LoadFromIni(const std::string& iniPath, bool locationCodes = true);
    // Writes the counts, the names and every channel's keys ("CH%d.LCODE" only for a
    // list with location codes); keys of a longer list written before stay in the
    // file, where the counts keep them from being read.
    void SaveToIni(const std::string& iniPath, bool locationCodes = true) const;

    // Replaces the list with the Wex server's stream configuration, every channel
    // unselected.  One connection attempt; false (the list unchanged) when the
    // configuration cannot be fetched.  Setting cancel, when given, from another
    // thread ends every wait within a second, as a failure.
    bool LoadFromServer(const DisplaySettings& settings, const std::atomic<unsigned char>* cancel = nullptr);

    // Replaces the list with the Vorn server's configuration, in its order, every
    // channel unselected, without location codes; a channel's rate is 1 / its sample
    // interval, 0 for an interval that is not positive.  The client waits only while
    // the run flag is set: the caller sets it for the time of the request, and
    // clearing it from another thread ends the request.  1, or -1 (the list
    // unchanged) when the configuration cannot be fetched.
    int LoadFromVornServer(const DisplaySettings& settings, const std::atomic<int>& runFlag);

    std::vector<std::unique_ptr<CSelectionStation>> stations;
};

// Equal ignoring the case of ASCII letters.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

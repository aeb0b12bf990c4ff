/*
 * Keeps stations and their channels, and merges names without regard to case so that no station or
 * channel is held twice; copying goes through that same merge. Loading reads "-STATIONS-" and then
 * one section per station, named after the station, taking only those numbered keys the file holds
 * below its count N. Saving renumbers everything from 0.
 */
#include "display/model/SelectionList.h"

#include "platform/profile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

const char* const kStationsSection = "-STATIONS-";

// Names are read into 16 characters, as the list's editors kept them.
std::string ReadName(const std::string& section, const std::string& key, const std::string& iniPath)
{
    // Sixteen bytes, so at most 15 characters of a name survive.
    char buffer[16] = {};
    profileGetString(section.c_str(), key.c_str(), "", buffer, sizeof buffer, iniPath.c_str());
    return buffer;
}

int ReadCount(const std::string& section, const std::string& iniPath)
{
    // A missing N gives 0, and then NumbersPresent accepts no number at all.
    return static_cast<int>(profileGetInt(section.c_str(), "N", 0, iniPath.c_str()));
}

// Every key name of the section, each followed by a NUL.
std::string KeyNames(const std::string& section, const std::string& iniPath)
{
    std::vector<char> buffer(4096);
    for (;;) {
        const unsigned length = profileGetString(section.c_str(), nullptr, "", buffer.data(),
                                                 static_cast<unsigned>(buffer.size()), iniPath.c_str());
        // A list that does not fit comes back cut, size - 2 bytes long.
        if (length + 2 < buffer.size() || buffer.size() >= (1u << 26))
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 4);
    }
}

// The numbers n below limit, in ascending order, for which the section holds a key
// "<prefix>n" or "<prefix>n.<anything>".  Reading only these keeps a count that the
// file gives as huge from costing a read per number.
std::vector<int> NumbersPresent(const std::string& section, std::string_view prefix, int limit,
                                const std::string& iniPath)
{
    const std::string names = KeyNames(section, iniPath);
    std::vector<int> numbers;
    for (size_t at = 0; at < names.size();) {
        size_t stop = names.find('\0', at);
        if (stop == std::string::npos)
            stop = names.size();
        // Keys are split at each NUL; empty pieces are shorter than any prefix and are skipped
        // below.
        const std::string key = names.substr(at, stop - at);
        at = stop + 1;
        if (key.size() <= prefix.size() || !SameNameIgnoringCase(key.substr(0, prefix.size()), std::string(prefix)))
            continue;
        size_t end = prefix.size();
        long long n = 0;
        // At most ten digits are read, so n cannot overflow long long.
        while (end < key.size() && end - prefix.size() < 10 && std::isdigit(static_cast<unsigned char>(key[end])))
            n = n * 10 + (key[end++] - '0');
        // For example, "CH3" and "CH3.SpS" both give 3, while "CH", "CH3x" and "CHANNEL" give
        // nothing, and so does a number not below the count.
        if (end > prefix.size() && (end == key.size() || key[end] == '.') && n < limit)
            numbers.push_back(static_cast<int>(n));
    }
    // Sorted and made unique because several keys of one channel, such as CH3 and CH3.Selected,
    // yield the same number.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

bool IsBlank(const std::string& text)
{
    // An empty text counts as blank too, so a missing LCODE key also becomes kNoLocationCode.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

std::string Numbered(const char* format, int n)
{
    char key[32];
    std::snprintf(key, sizeof key, format, n);
    return key;
}

} // namespace

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char keeps tolower defined for characters above 127.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void CSelectionStation::AddChannel(const std::string& channel, const std::string& location, double samplesPerSecond,
                                   int selected)
{
    auto entry = std::make_unique<CSelectionChannel>();
    entry->samplesPerSecond = samplesPerSecond;
    entry->channelCode = channel;
    entry->locationCode = location;
    entry->selected = selected;
    channels.push_back(std::move(entry));
}

CSelectionList& CSelectionList::operator=(const CSelectionList& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CSelectionList::RemoveAll()
{
    stations.clear();
}

CSelectionStation* CSelectionList::FindStation(const std::string& name) const
{
    for (const auto& station : stations)
        if (SameNameIgnoringCase(station->name, name))
            return station.get();
    return nullptr;
}

void CSelectionList::MergeChannel(const std::string& station, const std::string& channel, const std::string& location,
                                  double samplesPerSecond, int selected)
{
    CSelectionStation* entry = FindStation(station);
    // An unknown station is appended at the end, so stations keep the order of their first
    // appearance.
    if (entry == nullptr) {
        stations.push_back(std::make_unique<CSelectionStation>(station));
        entry = stations.back().get();
    } else {
        // A channel whose channel and location codes both match an existing one, ignoring case, is
        // dropped and the first entry is kept.
        for (const auto& known : entry->channels)
            if (SameNameIgnoringCase(known->channelCode, channel) && SameNameIgnoringCase(known->locationCode, location))
                return;
    }
    entry->AddChannel(channel, location, samplesPerSecond, selected);
}

void CSelectionList::CopyFrom(const CSelectionList& other)
{
    // Built aside first, so that copying a list into itself copies what it held.
    CSelectionList copy;
    // Going through MergeChannel also folds together stations of the source that differ only in
    // case.
    for (const auto& station : other.stations)
        for (const auto& channel : station->channels)
            copy.MergeChannel(station->name, channel->channelCode, channel->locationCode, channel->samplesPerSecond,
                              channel->selected);
    stations = std::move(copy.stations);
}

int CSelectionList::CountSelected() const
{
    int count = 0;
    for (const auto& station : stations)
        for (const auto& channel : station->channels)
            count += channel->selected != 0;
    return count;
}

void CSelectionList::LoadFromIni(const std::string& iniPath, bool locationCodes)
{
    RemoveAll();
    // The numbers come from the keys present, so gaps in the numbering are skipped rather than
    // read as empty.
    for (const int i : NumbersPresent(kStationsSection, "STATION", ReadCount(kStationsSection, iniPath), iniPath)) {
        const std::string name = ReadName(kStationsSection, Numbered("STATION%d", i), iniPath);
        // A station with an empty name is left out, together with all of its channels.
        if (name.empty())
            continue;
        auto station = std::make_unique<CSelectionStation>(name);
        for (const int j : NumbersPresent(name, "CH", ReadCount(name, iniPath), iniPath)) {
            const std::string channel = ReadName(name, Numbered("CH%d", j), iniPath);
            std::string location;
            if (locationCodes) {
                location = ReadName(name, Numbered("CH%d.LCODE", j), iniPath);
                // The file keeps no blanks: a stream without a location code comes
                // back in the form its packets carry.
                if (IsBlank(location))
                    location = kNoLocationCode;
            }
            // A missing or non-numeric rate reads as 0.
            const double rate = std::atof(ReadName(name, Numbered("CH%d.SpS", j), iniPath).c_str());
            // Any nonzero value in the file is stored as 1.
            const int selected =
                profileGetInt(name.c_str(), Numbered("CH%d.Selected", j).c_str(), 0, iniPath.c_str()) != 0;
            station->AddChannel(channel, location, rate, selected);
        }
        stations.push_back(std::move(station));
    }
}

void CSelectionList::SaveToIni(const std::string& iniPath, bool locationCodes) const
{
    ProfileBatch batch(iniPath);
    // Stations and channels are written as 0 to N - 1 in list order, whatever numbers they were
    // read under.
    batch.write(kStationsSection, "N", std::to_string(stations.size()).c_str());
    for (size_t i = 0; i < stations.size(); ++i) {
        const CSelectionStation& station = *stations[i];
        batch.write(kStationsSection, Numbered("STATION%d", static_cast<int>(i)).c_str(), station.name.c_str());
        const char* section = station.name.c_str();
        batch.write(section, "N", std::to_string(station.channels.size()).c_str());
        for (size_t j = 0; j < station.channels.size(); ++j) {
            const CSelectionChannel& channel = *station.channels[j];
            const int n = static_cast<int>(j);
            char rate[64];
            // The rate is written with four decimals, which atof reads back on load.
            std::snprintf(rate, sizeof rate, "%.4f", channel.samplesPerSecond);
            batch.write(section, Numbered("CH%d", n).c_str(), channel.channelCode.c_str());
            batch.write(section, Numbered("CH%d.SpS", n).c_str(), rate);
            // The location code is written as held, so kNoLocationCode from a load is written back
            // in that form.
            if (locationCodes)
                batch.write(section, Numbered("CH%d.LCODE", n).c_str(), channel.locationCode.c_str());
            batch.write(section, Numbered("CH%d.Selected", n).c_str(), channel.selected ? "1" : "0");
        }
    }
}

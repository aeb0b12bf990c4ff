// The most recently queried server names, kept as numbered keys of one section of
// the settings file ("OVU SERVERS", "server1" ... "server30").
#pragma once

#include <string>
#include <vector>

class CServerHistory {
public:
    // keyFormat holds one "%d", numbered from 1.
    CServerHistory(std::string section, std::string keyFormat, std::string iniPath, int count);
    virtual ~CServerHistory() = default;

    // Puts the name on top unless one of the entries 0 to count - 2 equals it exactly
    // (case-sensitive); the last entry drops off.  True when the list changed.
    virtual bool Add(const std::string& name);
    // Empties the entry and moves every later one up one place.
    virtual void Remove(int index);
    // Reads every numbered key; a missing key is an empty entry (a gap).
    virtual void ReadList();
    // Rewrites the section with the non-empty entries, each under its own number.
    virtual void WriteList();

    int Count() const { return static_cast<int>(m_entries.size()); }
    const std::string& Entry(int index) const { return m_entries[static_cast<std::size_t>(index)]; }

private:
    std::string KeyName(int number) const;

    std::vector<std::string> m_entries; // index 0 is the most recent
    std::string m_section;
    std::string m_keyFormat;
    std::string m_iniPath;
};

/*
 * Keeps a fixed number of recent server names, newest first, stored as numbered keys of one
 * settings section. Add and Remove change only the list in memory; ReadList and WriteList load it
 * from the settings file and save it back.
 */
#include "tap/engine/ServerHistory.h"

#include "platform/profile.h"
#include "tap/engine/TapConfig.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr unsigned kEntryRoom = 4096;
}

CServerHistory::CServerHistory(std::string section, std::string keyFormat, std::string iniPath, int count)
    : m_entries(static_cast<std::size_t>(std::max(count, 0)))
    , m_section(std::move(section))
    , m_keyFormat(std::move(keyFormat))
    , m_iniPath(std::move(iniPath))
{
}

std::string CServerHistory::KeyName(int number) const
{
    char key[128];
    // snprintf cuts any key longer than 127 characters.
    std::snprintf(key, sizeof key, m_keyFormat.c_str(), number);
    return key;
}

bool CServerHistory::Add(const std::string& name)
{
    if (m_entries.empty())
        return false;
    // The last entry is left out of the comparison: it drops off anyway.
    const auto kept = m_entries.end() - 1;
    // Example: with [a, b, c], adding c searches only a and b, so the list becomes [c, a, b];
    // adding a returns false.
    if (std::find(m_entries.begin(), kept, name) != kept)
        return false;
    std::move_backward(m_entries.begin(), kept, m_entries.end());
    m_entries.front() = name;
    return true;
}

void CServerHistory::Remove(int index)
{
    if (index < 0 || index >= Count())
        return;
    std::move(m_entries.begin() + index + 1, m_entries.end(), m_entries.begin() + index);
    m_entries.back().clear();
}

void CServerHistory::ReadList()
{
    for (int i = 0; i < Count(); ++i)
        m_entries[static_cast<std::size_t>(i)] = ReadSettingText(m_section, KeyName(i + 1), "", kEntryRoom, m_iniPath);
}

void CServerHistory::WriteList()
{
    ProfileBatch batch(m_iniPath);
    // This write, with no key and no value, comes before the entries, so the section ends up
    // holding only the keys written below.
    batch.write(m_section.c_str(), nullptr, nullptr);
    for (int i = 0; i < Count(); ++i) {
        const std::string& entry = m_entries[static_cast<std::size_t>(i)];
        if (!entry.empty())
            batch.write(m_section.c_str(), KeyName(i + 1).c_str(), entry.c_str());
    }
    batch.commit();
}

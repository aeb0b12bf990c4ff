// The files of the taps as their tests read them back: the settings file's lines and
// the wfdisc table's lines.
#pragma once

#include "support/scratch_folder.h"

#include <algorithm>
#include <string>
#include <vector>

// A settings file's text with its line ends as "\n" (the file itself has CR LF).
inline std::string ReadSettingsLines(const std::string& path)
{
    std::string text = fileContents(path);
    std::erase(text, '\r');
    return text;
}

// The lines of a wfdisc table, each its 283 characters and the line feed; a table
// whose size is not a whole number of lines gives no lines at all.
inline std::vector<std::string> ReadTableLines(const std::string& path)
{
    constexpr std::size_t kLineBytes = 284;
    const std::string text = fileContents(path);
    std::vector<std::string> lines;
    if (text.size() % kLineBytes != 0)
        return lines;
    for (std::size_t at = 0; at < text.size(); at += kLineBytes)
        lines.push_back(text.substr(at, kLineBytes));
    return lines;
}

// The files of the taps as their tests read them back: the settings file's lines, the
// wfdisc table's lines and a folder's files.
#pragma once

#include "support/scratch_folder.h"

#include <algorithm>
#include <filesystem>
#include <map>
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

// Every file of a folder, hidden ones too, with its bytes; folders (the spool folder)
// left out.
inline std::map<std::string, std::string> FolderContents(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = fileContents(entry.path().string());
    }
    return files;
}

// Helpers shared by the tap's tests: a scratch folder and whole-file reads.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "taptest.XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A settings file's text with its line ends as "\n" (the file itself has CR LF).
inline std::string ReadSettingsLines(const std::string& path)
{
    std::string text = ReadWholeFile(path);
    std::erase(text, '\r');
    return text;
}

inline void WriteWholeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The lines of a wfdisc table, each its 283 characters and the line feed; a table
// whose size is not a whole number of lines gives no lines at all.
inline std::vector<std::string> ReadTableLines(const std::string& path)
{
    constexpr std::size_t kLineBytes = 284;
    const std::string text = ReadWholeFile(path);
    std::vector<std::string> lines;
    if (text.size() % kLineBytes != 0)
        return lines;
    for (std::size_t at = 0; at < text.size(); at += kLineBytes)
        lines.push_back(text.substr(at, kLineBytes));
    return lines;
}

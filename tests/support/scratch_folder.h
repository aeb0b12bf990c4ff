// Files for one test: a new folder that goes away with everything in it, the whole
// text and the size of a file as the code under test left it, and a file put in
// place whole.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

class ScratchFolder {
public:
    // A folder /tmp/<prefix>-XXXXXX; path() is empty when it could not be made.
    explicit ScratchFolder(std::string_view prefix)
    {
        std::string pattern = "/tmp/" + std::string(prefix) + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~ScratchFolder()
    {
        if (!path_.empty())
            std::filesystem::remove_all(path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // The path of a file of that name in the folder.
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// The one scratch folder of a program that runs many inputs in one process (a fuzz
// target): made at the first call, named by that call's prefix, gone when the
// program ends; the program stops when the folder cannot be made.
inline const ScratchFolder& programScratchFolder(std::string_view prefix)
{
    static const ScratchFolder folder(prefix);
    if (folder.path().empty())
        std::abort();
    return folder;
}

// The bytes of the file; "" when it cannot be read.
inline std::string fileContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The size of the file in bytes; -1 when it cannot be known (no such file).
inline int64_t fileSize(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<int64_t>(size);
}

// Replaces the file with the text.
inline void writeFileContents(const std::string& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

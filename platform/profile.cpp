#include "platform/profile.h"

#include "platform/profile_document.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using profile_detail::ProfileDocument;

namespace {

// One lock for every settings call: reads and writes of the same file from several
// threads must not interleave, and the calls are too short for finer locks to pay.
std::mutex g_fileLock;

std::mutex g_startFolderLock;
std::string g_startFolder;

std::string currentFolder()
{
    std::vector<char> buf(PATH_MAX);
    if (getcwd(buf.data(), buf.size()) == nullptr)
        return ".";
    return buf.data();
}

const std::string& startFolder()
{
    std::lock_guard<std::mutex> lock(g_startFolderLock);
    if (g_startFolder.empty())
        g_startFolder = currentFolder();
    return g_startFolder;
}

// The file's bytes; nullopt when it cannot be read (missing or unreadable).
std::optional<std::string> readFile(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rbe");
    if (f == nullptr)
        return std::nullopt;
    std::string bytes;
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.append(chunk, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return std::nullopt;
    return bytes;
}

// The permission bits a new file gets: 0666 less the process's umask, read from
// /proc because umask() itself would change it for other threads.
mode_t newFileMode()
{
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(f);
    }
    return 0666 & ~mask;
}

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces the file with the bytes through a temporary file in the same folder, so
// a reader sees the old or the new file, never a half-written one.  A symbolic link
// is followed so the link itself survives.
bool replaceFile(const std::string& path, const std::string& bytes)
{
    std::string target = path;
    struct stat st {};
    bool exists = stat(path.c_str(), &st) == 0;
    if (exists) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    std::string temp = target + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    mode_t mode = exists ? (st.st_mode & 07777) : newFileMode();
    // No fsync: programs write dozens of keys in a row on the user-interface thread,
    // and the rename alone already keeps readers from seeing a half-written file.
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, bytes);
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = err;
    }
    return ok;
}

// The default as the Windows call treats it: trailing spaces (not tabs) dropped,
// then one pair of quotes.
std::string effectiveDefault(const char* def)
{
    std::string_view d = def != nullptr ? def : "";
    while (!d.empty() && d.back() == ' ')
        d.remove_suffix(1);
    return std::string(profile_detail::unquoteProfileValue(d));
}

unsigned copyString(std::string_view text, char* buf, unsigned size)
{
    if (size == 0 || buf == nullptr)
        return 0;
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return static_cast<unsigned>(n);
}

// Names separated by NUL with one more NUL at the end; a list that does not fit in
// size-1 bytes is cut to size-2 bytes and ended with two NULs.
unsigned copyList(const std::vector<std::string>& names, char* buf, unsigned size)
{
    if (size == 0 || buf == nullptr)
        return 0;
    std::string joined;
    for (const std::string& name : names) {
        joined += name;
        joined += '\0';
    }
    joined += '\0';
    if (joined.size() < size) {
        std::memcpy(buf, joined.data(), joined.size());
        return static_cast<unsigned>(joined.size() - 1);
    }
    if (size == 1) {
        buf[0] = '\0';
        return 0;
    }
    std::memcpy(buf, joined.data(), size - 2);
    buf[size - 2] = '\0';
    buf[size - 1] = '\0';
    return size - 2;
}

ProfileDocument loadDocument(const std::string& path)
{
    return ProfileDocument(readFile(path).value_or(std::string()));
}

// The value is read into a small buffer first, as the original call does, so only
// its first 29 characters are parsed.
constexpr size_t kIntegerTextLimit = 29;

// The key's value for the integer reads: nullopt when it is missing or empty.
std::optional<std::string> valueForInteger(const char* section, const char* key,
                                           const char* path)
{
    if (section == nullptr || key == nullptr)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(g_fileLock);
    auto value = loadDocument(profileFixPath(path)).value(section, key);
    if (!value || value->empty())
        return std::nullopt;
    value->resize(std::min(value->size(), kIntegerTextLimit));
    return value;
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// Parses the way the Windows call does; unsigned arithmetic gives the wrap-around.
uint64_t parseInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0') {
        char p = text[i + 1];
        base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
        if (base != 10)
            i += 2;
    }
    uint64_t result = 0;
    for (; i < text.size(); ++i) {
        int d = digitValue(text[i]);
        if (d >= static_cast<int>(base))
            break;
        result = result * base + static_cast<unsigned>(d);
    }
    return negative ? 0 - result : result;
}

} // namespace

unsigned profileGetString(const char* section, const char* key, const char* def, char* buf,
                          unsigned size, const char* path)
{
    std::lock_guard<std::mutex> lock(g_fileLock);
    std::optional<std::string> bytes = readFile(profileFixPath(path));
    ProfileDocument doc(bytes.value_or(std::string()));
    if (section == nullptr)
        return copyList(doc.sectionNames(), buf, size);
    if (key == nullptr) {
        std::vector<std::string> keys = doc.keyNames(section);
        if (!keys.empty())
            return copyList(keys, buf, size);
        return copyString(effectiveDefault(def), buf, size);
    }
    std::optional<std::string> value = doc.value(section, key);
    return copyString(value ? *value : effectiveDefault(def), buf, size);
}

std::string profileReadString(const char* section, const char* key, const char* def,
                              const char* path)
{
    if (section != nullptr && key != nullptr) {
        std::lock_guard<std::mutex> lock(g_fileLock);
        if (auto value = loadDocument(profileFixPath(path)).value(section, key))
            return *value;
    }
    return effectiveDefault(def);
}

unsigned profileGetInt(const char* section, const char* key, int def, const char* path)
{
    auto value = valueForInteger(section, key, path);
    if (!value)
        return static_cast<unsigned>(def);
    return static_cast<unsigned>(parseInteger(*value));
}

long long profileGetInt64(const char* section, const char* key, long long def,
                          const char* path)
{
    auto value = valueForInteger(section, key, path);
    if (!value)
        return def;
    return static_cast<long long>(parseInteger(*value));
}

bool profileWriteString(const char* section, const char* key, const char* value,
                        const char* path)
{
    if (section == nullptr) {
        errno = ENOENT;
        return false;
    }
    std::string file = profileFixPath(path);
    std::lock_guard<std::mutex> lock(g_fileLock);
    std::optional<std::string> bytes = readFile(file);
    if (!bytes && errno != ENOENT)
        return false;  // an unreadable file must not be replaced by a new one
    ProfileDocument doc(bytes.value_or(std::string()));
    bool changed = key == nullptr     ? doc.removeSection(section)
                   : value == nullptr ? doc.removeKey(section, key)
                                      : doc.setValue(section, key, value);
    // Deleting from a missing file still leaves an (empty) file, as on Windows.
    if (!changed && bytes)
        return true;
    return replaceFile(file, doc.bytes());
}

void profileRememberStartFolder()
{
    startFolder();
}

std::string profileFixPath(const char* path)
{
    if (path == nullptr)
        return std::string();
    std::string_view p = path;
    if (p.size() > 2 && p[0] == '.' && (p[1] == '\\' || p[1] == '/'))
        return startFolder() + "/" + std::string(p.substr(2));
    return std::string(p);
}

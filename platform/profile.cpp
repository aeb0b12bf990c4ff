#include "platform/profile.h"

#include "platform/profile_document.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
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

// One lock for every settings call and the parsed files kept between calls: reads
// and writes of the same file from several threads must not interleave, and the
// calls are too short for finer locks to pay.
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

// What tells one version of a file from another without reading it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    explicit FileIdentity(const struct stat& st)
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim)
    {
    }
    bool operator==(const FileIdentity& o) const
    {
        return device == o.device && inode == o.inode && size == o.size
               && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

bool earlier(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The bytes of an open file; nullopt with errno set when reading fails (a folder,
// for one).  sizeHint is the size fstat gave, so a settings file takes one buffer.
std::optional<std::string> readAll(int fd, off_t sizeHint)
{
    std::string bytes(static_cast<size_t>(std::max<off_t>(sizeHint, 0)) + 1, '\0');
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        ssize_t n = read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        filled += static_cast<size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

// A parsed settings file kept between calls.
struct CachedFile {
    std::string path;  // absolute
    std::optional<FileIdentity> identity;
    // The file could still change without its identity changing: timestamps are
    // coarser than the clock, so a change in the same tick as the version read here
    // may keep size and time alike (and a freed inode number is soon reused).  Such
    // an entry is read again, which costs at most one tick of rereading.
    bool settled = false;
    ProfileDocument doc;
    uint64_t lastUse = 0;
};

// The parsed files, few and recently used: programs use one or two settings files.
class DocumentCache {
public:
    // The entry of the file, read again unless it is settled and unchanged.  error
    // is 0, or the errno of a file that could not be read (ENOENT when missing);
    // the entry then holds an empty document.
    CachedFile& load(const std::string& path, int& error)
    {
        CachedFile& entry = entryFor(path);
        error = 0;
        struct stat st {};
        if (entry.settled && stat(path.c_str(), &st) == 0 && entry.identity == FileIdentity(st))
            return entry;
        // Taken before the file is looked at: a version modified at or after this
        // moment may yet change within its timestamp.
        timespec readStart{};
        clock_gettime(CLOCK_REALTIME_COARSE, &readStart);
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::optional<std::string> bytes;
        if (fd >= 0 && fstat(fd, &st) == 0)
            bytes = readAll(fd, st.st_size);
        error = bytes ? 0 : errno;
        if (fd >= 0)
            close(fd);
        if (!bytes)
            return forget(entry);
        entry.doc = ProfileDocument(std::move(*bytes));
        entry.identity = FileIdentity(st);
        entry.settled = earlier(st.st_mtim, readStart);
        return entry;
    }

private:
    static constexpr size_t kEntries = 8;

    static CachedFile& forget(CachedFile& entry)
    {
        entry.doc = ProfileDocument();
        entry.identity.reset();
        entry.settled = false;
        return entry;
    }

    CachedFile& entryFor(const std::string& path)
    {
        std::string key = path.empty() || path[0] == '/' ? path : currentFolder() + "/" + path;
        auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&key](const auto& e) { return e->path == key; });
        if (found == entries_.end()) {
            if (entries_.size() == kEntries) {
                found = std::min_element(entries_.begin(), entries_.end(),
                                         [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
            } else {
                entries_.push_back(std::make_unique<CachedFile>());
                found = entries_.end() - 1;
            }
            **found = CachedFile();
            (*found)->path = std::move(key);
        }
        (*found)->lastUse = ++uses_;
        return **found;
    }

    std::vector<std::unique_ptr<CachedFile>> entries_;
    uint64_t uses_ = 0;
};

DocumentCache g_cache;

// Runs read on the parsed file (empty when it is missing or unreadable) under the
// settings lock.
template <typename Read>
auto withDocument(const char* path, Read read)
{
    std::lock_guard<std::mutex> lock(g_fileLock);
    int error = 0;
    return read(static_cast<const ProfileDocument&>(g_cache.load(profileFixPath(path), error).doc));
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

// Integer reads look at the first 29 characters of a value only, the part that
// GetPrivateProfileInt reads through its buffer: a settings file gives the same
// numbers here as under Windows, also where a long value would parse further.
constexpr size_t kIntegerTextLimit = 29;

// The key's value for the integer reads: nullopt when it is missing or empty.
std::optional<std::string> valueForInteger(const char* section, const char* key,
                                           const char* path)
{
    if (section == nullptr || key == nullptr)
        return std::nullopt;
    auto value = withDocument(path, [&](const ProfileDocument& doc) { return doc.value(section, key); });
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
    return withDocument(path, [&](const ProfileDocument& doc) {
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
    });
}

unsigned profileKeyCount(const char* section, const char* path)
{
    if (section == nullptr)
        return 0;
    return withDocument(path, [&](const ProfileDocument& doc) {
        return static_cast<unsigned>(doc.keyNames(section).size());
    });
}

std::string profileReadString(const char* section, const char* key, const char* def,
                              const char* path)
{
    std::optional<std::string> value;
    if (section != nullptr && key != nullptr)
        value = withDocument(path, [&](const ProfileDocument& doc) { return doc.value(section, key); });
    return value ? *value : effectiveDefault(def);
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
    ProfileBatch batch(path);
    return batch.write(section, key, value) && batch.commit();
}

ProfileBatch::ProfileBatch(const char* path)
    : path_(profileFixPath(path))
{
}

ProfileBatch::~ProfileBatch()
{
    if (!edits_.empty())
        commit();
}

bool ProfileBatch::write(const char* section, const char* key, const char* value)
{
    if (section == nullptr) {
        errno = ENOENT;
        return false;
    }
    Edit edit{section, std::nullopt, std::nullopt};
    if (key != nullptr) {
        edit.key = key;
        if (value != nullptr)
            edit.value = value;
    }
    edits_.push_back(std::move(edit));
    return true;
}

bool ProfileBatch::commit()
{
    std::vector<Edit> edits = std::move(edits_);
    edits_.clear();
    if (edits.empty())
        return true;
    std::lock_guard<std::mutex> lock(g_fileLock);
    int error = 0;
    CachedFile& file = g_cache.load(path_, error);
    if (error != 0 && error != ENOENT) {
        errno = error;
        return false;  // an unreadable file must not be replaced by a new one
    }
    bool changed = false;
    for (const Edit& edit : edits) {
        changed |= !edit.key     ? file.doc.removeSection(edit.section)
                   : !edit.value ? file.doc.removeKey(edit.section, *edit.key)
                                 : file.doc.setValue(edit.section, *edit.key, *edit.value);
    }
    // Deleting from a missing file still leaves an (empty) file, as on Windows.
    if (!changed && error == 0)
        return true;
    // Whether or not the file takes the edits, the next call reads what it holds.
    file.settled = false;
    return replaceFile(path_, file.doc.bytes());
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

/*
 * Finds CD-ROM drives and works with the files of a mounted disc, reading the machine through the
 * paths in DemuxSystem. Drives come from two sources: SCSI devices of the CD-ROM type under the
 * sysfs root, each mapped to its block device, and mounted iso9660 or udf file systems from the
 * mount table. Each drive takes its mount point from that one reading of the table. The file
 * helpers list a folder's gzip files, find a name ignoring case, read whole files, parse the text
 * of CONTENTS.TXT, and stream a gzip file's decompressed bytes onto an open descriptor.
 */
#include "frontend/CdRomInput.h"

#include "frontend/TapeDevices.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

bool IsOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// The mount table escapes blanks, tabs, line feeds and backslashes in its fields
// as three octal digits ("\040").
std::string UnescapeMountField(const std::string& field)
{
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape needs three more characters after the backslash, and all three must be octal
        // digits. A backslash near the end, or one followed by anything else, is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size() && IsOctalDigit(field[i + 1]) && IsOctalDigit(field[i + 2]) &&
            IsOctalDigit(field[i + 3])) {
            // The three digits are read as an octal value: "\040" gives 0*64+4*8+0 = 32, a blank,
            // and "\134" gives 1*64+3*8+4 = 92, a backslash. i += 3 and the loop's ++i together
            // step past all four characters.
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

struct MountEntry {
    std::string device;
    std::string mountPoint;
    std::string type;
};

std::vector<MountEntry> ReadMountTable(const std::string& path)
{
    std::vector<MountEntry> entries;
    // A table that cannot be opened gives no lines, and so an empty list.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        MountEntry entry;
        // Lines with fewer than three fields are skipped. Only the device and mount point are
        // unescaped; the type is kept as read.
        if (fields >> entry.device >> entry.mountPoint >> entry.type) {
            entry.device = UnescapeMountField(entry.device);
            entry.mountPoint = UnescapeMountField(entry.mountPoint);
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

// The mount point of the first entry of device; "" when none.
std::string MountPointIn(const std::vector<MountEntry>& mounts, const std::string& device)
{
    // When a device is mounted twice, only its first entry counts.
    for (const MountEntry& entry : mounts) {
        if (entry.device == device)
            return entry.mountPoint;
    }
    return std::string();
}

bool IsDiscFileSystem(const std::string& type)
{
    return type == "iso9660" || type == "udf";
}

// The block device of a SCSI device: the one entry of its "block" folder.
std::string BlockDevicePath(const std::string& scsiFolder)
{
    // Returns "" when there is no "block" folder or it holds only dot names. When it holds several
    // entries, the one readdir yields first is taken.
    DIR* dir = opendir((scsiFolder + "/block").c_str());
    if (dir == nullptr)
        return std::string();
    std::string path;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') {
            path = std::string("/dev/") + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return path;
}

std::string WithoutTrailingSlashes(std::string path)
{
    // A lone "/" is kept, so the root does not become empty: "/media/cd//" becomes "/media/cd" and
    // "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool EndsWithIgnoringCase(const std::string& text, const char* suffix)
{
    const size_t n = std::char_traits<char>::length(suffix);
    // The suffix is compared from the end without regard to case, so "DATA.GZ" ends in ".gz".
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// Names in the order a user reads them: ignoring letter case, then by their bytes.
bool NameOrder(const std::string& a, const std::string& b)
{
    // Names that are equal but for case fall back to byte order, so "A.gz" comes before "a.gz" and
    // no two different names compare equal.
    const int byLetters = strcasecmp(a.c_str(), b.c_str());
    return byLetters != 0 ? byLetters < 0 : a < b;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    // Partial writes are continued and EINTR is retried. A write of 0 bytes or any other error
    // fails, and the bytes already written stay written.
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string MountPointOf(const std::string& mountTable, const std::string& device)
{
    return MountPointIn(ReadMountTable(mountTable), device);
}

std::vector<CdDrive> ListCdDrives(const DemuxSystem& system)
{
    const std::vector<MountEntry> mounts = ReadMountTable(system.mountTable);
    std::vector<CdDrive> drives;
    // Empty paths (a SCSI device without a block device) and devices already listed are skipped,
    // so a drive found both as a SCSI device and as a mounted disc is listed once.
    auto add = [&drives, &mounts](const std::string& device) {
        if (device.empty())
            return;
        for (const CdDrive& drive : drives) {
            if (drive.device == device)
                return;
        }
        drives.push_back({device, MountPointIn(mounts, device)});
    };
    for (const ScsiDevice& device : ScanScsiDevices(system.sysRoot, kScsiTypeCdRom))
        add(BlockDevicePath(device.folder));
    for (const MountEntry& entry : mounts) {
        if (IsDiscFileSystem(entry.type))
            add(entry.device);
    }
    // The sort is by plain string order, so "/dev/sr10" comes before "/dev/sr2".
    std::sort(drives.begin(), drives.end(), [](const CdDrive& a, const CdDrive& b) { return a.device < b.device; });
    return drives;
}

std::optional<std::string> CdSwitchDrive(const std::vector<std::string>& args, const DemuxSystem& system)
{
    std::optional<std::string> chosen;
    std::vector<CdDrive> drives;
    bool listed = false;
    for (const std::string& arg : args) {
        // A switch needs text after the four-character prefix: a bare "/CD=" is ignored.
        if (arg.size() <= 4 || strncasecmp(arg.c_str(), "/CD=", 4) != 0)
            continue;
        // The drives are listed only once, and only when at least one switch is present.
        if (!listed) {
            drives = ListCdDrives(system);
            listed = true;
        }
        const std::string named = WithoutTrailingSlashes(arg.substr(4));
        for (const CdDrive& drive : drives) {
            // Later matches overwrite chosen, so the last switch that names a drive wins. A switch
            // that names no drive leaves an earlier choice in place.
            if (drive.device == named || (!drive.mountPoint.empty() && WithoutTrailingSlashes(drive.mountPoint) == named))
                chosen = drive.device;
        }
    }
    return chosen;
}

bool ListGzFiles(const std::string& folder, std::vector<CdFile>& files)
{
    // The list is cleared even when the folder cannot be opened.
    files.clear();
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] == '.' || !EndsWithIgnoringCase(name, ".gz"))
            continue;
        struct stat st {};
        // stat follows links, so a link to a regular file is listed with the size of its target.
        // Folders whose names end in ".gz" are skipped.
        if (stat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files.push_back({name, static_cast<long long>(st.st_size)});
    }
    closedir(dir);
    std::sort(files.begin(), files.end(), [](const CdFile& a, const CdFile& b) { return NameOrder(a.name, b.name); });
    return true;
}

std::string FindFileIgnoringCase(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return std::string();
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(dir)) {
        // Every case-insensitive match is collected, the exact spelling included, so that the pick
        // below does not depend on readdir order.
        if (strcasecmp(entry->d_name, name.c_str()) == 0)
            matches.push_back(entry->d_name);
    }
    closedir(dir);
    if (matches.empty())
        return std::string();
    // Two spellings of one name on one disc: the same one every time.
    return folder + "/" + *std::min_element(matches.begin(), matches.end(), NameOrder);
}

std::optional<std::string> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Reading to the end sets eof and fail, which is normal here; only bad, a read error, rejects
    // the file.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

CdContents ParseCdContents(std::string_view text)
{
    // The station code is the first word and the revision the number after it; the
    // text ends at a zero byte.
    text = text.substr(0, text.find('\0'));
    // The cast to unsigned char keeps bytes above 127 from reaching isspace as negative values.
    auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    const size_t wordStart = at;
    while (at < text.size() && !isBlank(text[at]))
        ++at;
    CdContents contents;
    // The station is cut to seven characters: "ABCDEFGHI 3" gives "ABCDEFG".
    contents.station = std::string(text.substr(wordStart, std::min<size_t>(at - wordStart, 7)));
    // Empty or all-blank text yields no station and no revision.
    if (contents.station.empty())
        return contents;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long long number = 0;
    bool digits = false;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        digits = true;
        // The value is clamped at INT_MAX at each digit, so "99999999999" gives 2147483647 and
        // "-99999999999" gives -2147483647. number*10 cannot overflow a long long before the
        // clamp.
        number = std::min<long long>(number * 10 + (text[at] - '0'), INT_MAX);
    }
    // Without digits the revision stays nullopt: "ABC rev 3" gives station "ABC" and no revision.
    if (digits)
        contents.revision = static_cast<int>(negative ? -number : number);
    return contents;
}

GzAppendResult AppendGzFile(int fd, const std::string& path)
{
    constexpr unsigned kChunk = 262144;
    gzFile in = gzopen(path.c_str(), "rb");
    if (in == nullptr)
        return GzAppendResult::ReadError;
    std::vector<char> buffer(kChunk);
    for (;;) {
        // gzread returns 0 at the end of the data and a negative value on a read or data error.
        const int n = gzread(in, buffer.data(), kChunk);
        if (n == 0)
            break;
        if (n < 0) {
            gzclose(in);
            return GzAppendResult::ReadError;
        }
        // A failed write stops at once; the chunks already appended stay in fd.
        if (!WriteAll(fd, buffer.data(), static_cast<size_t>(n))) {
            gzclose(in);
            return GzAppendResult::WriteError;
        }
    }
    // A file that ends inside a gzip stream reads like a short one; only the close
    // tells the two apart.
    return gzclose(in) == Z_OK ? GzAppendResult::Ok : GzAppendResult::ReadError;
}

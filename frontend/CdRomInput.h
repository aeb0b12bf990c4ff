// CD-ROM input: the drives, the files of a disc, its CONTENTS.TXT and the gzip files
// decompressed into the run's input.
//
// A drive is its device path; its disc is the file system mounted from that device
// (its mount point in the mount table), so a disc arrives and leaves as the mount
// table changes.  Names on a disc are matched ignoring letter case, since discs
// written for other systems carry them in capitals or in small letters.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the front end learns about the machine's devices; tests point it at a tree
// of their own.
struct DemuxSystem {
    std::string sysRoot = "/sys";
    std::string mountTable = "/proc/self/mounts";
};

struct CdDrive {
    std::string device;     // "/dev/sr0"
    std::string mountPoint; // "" while no disc is mounted
};

// The mount point of device in the mount table (the first, when it is mounted
// twice); "" when it is not mounted or the table cannot be read.
std::string MountPointOf(const std::string& mountTable, const std::string& device);

// Every CD-ROM drive: the SCSI devices of the CD-ROM type with their block device,
// and every mounted iso9660 or udf file system (a disc image on a loop device too),
// each with its mount point; sorted by device path.
std::vector<CdDrive> ListCdDrives(const DemuxSystem& system);

// The drive that the "/CD=" switches among args name by device path or mount point
// (the prefix in any letter case); the last valid switch counts.  nullopt when none
// names a CD-ROM drive.
std::optional<std::string> CdSwitchDrive(const std::vector<std::string>& args, const DemuxSystem& system);

struct CdFile {
    std::string name;
    long long size = 0;
};

// The regular files of folder whose names end in ".gz" in any letter case and do
// not begin with "."; in name order.  False when the folder cannot be read.
bool ListGzFiles(const std::string& folder, std::vector<CdFile>& files);

// The path of the entry of folder named name ignoring letter case; "" when none.
std::string FindFileIgnoringCase(const std::string& folder, const std::string& name);

// The bytes of a file; nullopt when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path);

// What CONTENTS.TXT says: the station code (the first word, at most 7 characters)
// and the format revision (the decimal number after it); a zero byte ends the text.
struct CdContents {
    std::string station;
    std::optional<int> revision;
};
CdContents ParseCdContents(std::string_view text);

enum class GzAppendResult { Ok, ReadError, WriteError };

// Appends the decompressed contents of the gzip file at path to the open file fd.
// A file that cannot be opened or read, that is damaged, or that ends inside a
// gzip stream is a ReadError; a failed write a WriteError.  What was decompressed
// before a failure stays written.
GzAppendResult AppendGzFile(int fd, const std::string& path);

// A disk that fills up in the middle of a retrieval, put in place of the engine's
// writes (SetWriteParts): the chosen write to one of the run's files puts out half its
// bytes, and from then on every write fails with ENOSPC, as on a full file system.
// ExpectFullDiskRuns runs a tap into it at each point a case names.
#pragma once

#include "tap/engine/FileIo.h"

#include "fetch_support.h"
#include "tap_files.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

// The run's files, told apart by their paths: the spool file has no name left, the
// staged table is hidden under the table's name, every other file is a sample file.
enum class TapFile { Spool, SampleFile, Table };

class FullDisk {
public:
    // The write number count (from 1) to a file of the kind fills the disk.  tableName:
    // the file name of the run's table.
    FullDisk(TapFile file, int count, std::string tableName)
    {
        s_file = file;
        s_left = count;
        s_full = false;
        s_tableName = "/." + std::move(tableName) + ".";
        SetWriteParts(Write);
    }
    ~FullDisk() { SetWriteParts(nullptr); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Whether the chosen write was reached.
    bool Full() const { return s_full; }

private:
    static TapFile KindOf(int fd)
    {
        char path[4096];
        const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
        const std::string target(path, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
        if (target.ends_with(" (deleted)"))
            return TapFile::Spool;
        return target.find(s_tableName) != std::string::npos ? TapFile::Table : TapFile::SampleFile;
    }

    static ssize_t Write(int fd, const iovec* parts, int count)
    {
        if (!s_full && (KindOf(fd) != s_file || --s_left > 0))
            return ::writev(fd, parts, count);
        if (s_full) {
            errno = ENOSPC;
            return -1;
        }
        s_full = true;
        // Half of the bytes still fit.
        std::size_t room = 0;
        for (int i = 0; i < count; ++i)
            room += parts[i].iov_len;
        room /= 2;
        std::vector<iovec> fitting;
        for (int i = 0; i < count && room > 0; ++i) {
            fitting.push_back({parts[i].iov_base, std::min(room, parts[i].iov_len)});
            room -= fitting.back().iov_len;
        }
        if (fitting.empty()) {
            errno = ENOSPC;
            return -1;
        }
        return ::writev(fd, fitting.data(), static_cast<int>(fitting.size()));
    }

    static inline TapFile s_file = TapFile::Spool;
    static inline int s_left = 0;
    static inline bool s_full = false;
    static inline std::string s_tableName;
};

// A point where the disk fills during a run: the messages the run shows, and the rows
// it keeps in a folder that held no table.
struct FullDiskCase {
    const char* name;
    TapFile file;
    int write;
    std::vector<std::string> errors;
    std::size_t rowsKept;
};

// Runs each case with a new rig (makeRig) over [begin, end] twice: over the table of a
// whole run of the same window, whose files the run would write again, and in a
// folder without one.  Over the table the folder must stay byte for byte as it was;
// without one as well, unless the case keeps rows: checkKept(rig, before, rows) then
// looks at the folder.
template <typename MakeRig, typename CheckKept>
void ExpectFullDiskRuns(const std::vector<FullDiskCase>& cases, const MakeRig& makeRig, double begin, double end,
                        const CheckKept& checkKept)
{
    for (const FullDiskCase& c : cases) {
        for (const bool earlierTable : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (earlierTable ? ", over a table" : ", no table"));
            auto rig = makeRig();
            if (earlierTable) {
                rig->Run(begin, end);
                ASSERT_EQ(rig->run.failureFlag, 0);
            }
            const auto before = FolderContents(rig->dir.path());
            SpoolFolder spool(rig->dir);
            {
                FullDisk disk(c.file, c.write, "out.wfdisc");
                rig->Run(begin, end);
                EXPECT_TRUE(disk.Full());
            }

            EXPECT_EQ(rig->ui.errors, c.errors);
            EXPECT_EQ(rig->run.failureFlag, 1);
            EXPECT_TRUE(spool.Empty());
            if (earlierTable || c.rowsKept == 0)
                EXPECT_EQ(FolderContents(rig->dir.path()), before);
            else
                checkKept(*rig, before, c.rowsKept);
        }
    }
}

// What the decoding pass shows when a table line cannot be written.
inline const std::vector<std::string> kWfdiscWriteErrors = {"wfdisc write error", "Wfdisc write error"};

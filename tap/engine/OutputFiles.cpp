/*
 * Stages a run's table and sample files under hidden, unique names in the table's folder, and
 * moves them to their real names only when the run ends. The constructor creates the empty staged
 * table and records which sample files the table being replaced names. ClaimSampleFileName
 * reserves a free name, and CreateSampleFile stages a file for that name. Commit, KeepWrittenRows
 * or Discard then ends the run, and the destructor discards whatever is still staged.
 */
#include "tap/engine/OutputFiles.h"

#include "tap/engine/TapText.h"
#include "tap/engine/WfdiscWriter.h"
#include "util/cssio.h"
#include "util/wfdiscio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error) && !error;
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
           name != "." && name != "..";
}

std::string FirstFreeSampleFileName(const std::string& wanted, const std::function<bool(const std::string&)>& isFree,
                                    std::size_t maxLength)
{
    if (wanted.size() <= maxLength && isFree(wanted))
        return wanted;
    // The suffix counts only after at least one other character: "AB.w" tries "AB.1.w" next, while
    // ".w" tries ".w.1".
    const bool hasSuffix = wanted.size() > 2 && wanted.ends_with(".w");
    const std::string stem = hasSuffix ? wanted.substr(0, wanted.size() - 2) : wanted;
    const std::string suffix = hasSuffix ? ".w" : "";
    // A folder holds far fewer files than this; the bound only keeps the loop finite.
    for (unsigned n = 1; n < 1000000; ++n) {
        const std::string name = stem + "." + std::to_string(n) + suffix;
        if (name.size() > maxLength)
            return std::string();
        if (isFree(name))
            return name;
    }
    return std::string();
}

OutputFiles::OutputFiles(std::string tablePath)
    : m_tablePath(std::move(tablePath))
    , m_folder(TableFolder(m_tablePath))
{
    int fd = -1;
    // The staged table is created empty and its descriptor is closed at once, so writers reach it
    // later by path. If it cannot be created the path stays empty, and Commit treats that as a
    // table without lines.
    m_stagedTable = NewStagingPath(m_tablePath.substr(m_tablePath.rfind('/') + 1), fd);
    if (fd >= 0)
        ::close(fd);

    struct stat st;
    // A non-empty file, or anything that is not a regular file, counts as a table being replaced;
    // an empty regular file does not.
    m_replacesTable = ::stat(m_tablePath.c_str(), &st) == 0 && (st.st_size > 0 || !S_ISREG(st.st_mode));
    std::FILE* replaced = std::fopen(m_tablePath.c_str(), "r");
    if (replaced == nullptr)
        return;
    ReadWfdiscTable(replaced, [this](const WfdiscRow& row) {
        const std::string dir = row.dir;
        // Only a row whose samples lie in this folder can name a file the run writes.
        if (dir == "." || dir.empty() || SameFolder(std::filesystem::path(m_folder) / dir, m_folder))
            m_replacedNames.insert(row.dfile);
    });
    std::fclose(replaced);
}

OutputFiles::~OutputFiles()
{
    Discard();
}

std::string OutputFiles::NewStagingPath(const std::string& name, int& fd)
{
    // Hidden, and unique to this process and run, so that neither the naming rule
    // nor another tap meets it.
    for (int tries = 0; tries < 100; ++tries) {
        // Example: name "t.wfdisc" in process 1234 first tries "<folder>/.t.wfdisc.1234.0.part".
        const std::string path = m_folder + "/." + name + "." + std::to_string(::getpid()) + "." +
                                 std::to_string(m_nextStaging++) + ".part";
        // O_EXCL makes the create fail on any existing file, so staging never reuses a file. Only
        // EEXIST is worth another try.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return path;
        if (errno != EEXIST)
            break;
    }
    fd = -1;
    return std::string();
}

bool OutputFiles::IsFreeName(const std::string& name) const
{
    if (m_claimed.contains(name))
        return false;
    // A name the replaced table uses counts as free even when its file exists. lstat makes even a
    // dangling link hold its name.
    return m_replacedNames.contains(name) || !FileExists(m_folder + "/" + name);
}

std::string OutputFiles::ClaimSampleFileName(const std::string& wanted)
{
    if (!IsPlainFileName(wanted))
        return std::string();
    const std::string name =
        FirstFreeSampleFileName(wanted, [this](const std::string& candidate) { return IsFreeName(candidate); },
                                kDfileRoom);
    if (!name.empty())
        m_claimed.insert(name);
    return name;
}

int OutputFiles::CreateSampleFile(const std::string& name)
{
    if (!m_claimed.contains(name))
        return -1;
    int fd = -1;
    const std::string path = NewStagingPath(name, fd);
    if (fd >= 0)
        m_staged.push_back({path, name});
    return fd;
}

bool OutputFiles::Commit()
{
    bool renamed = true;
    std::vector<std::string> newNames; // files that took a name no file had
    for (const Staged& file : m_staged) {
        const std::string path = m_folder + "/" + file.name;
        // Once one rename fails, no further rename is tried, and the remaining staged files are
        // deleted.
        if (renamed && ::rename(file.path.c_str(), path.c_str()) == 0) {
            // Only names the replaced table did not use are listed, to be removed if the table
            // cannot follow.
            if (!m_replacedNames.contains(file.name))
                newNames.push_back(path);
            continue;
        }
        renamed = false;
        ::unlink(file.path.c_str());
    }
    m_staged.clear();
    struct stat st;
    // A missing or zero-byte staged table means the run wrote no row, so the file at the table
    // path is removed rather than replaced.
    const bool hasLines = !m_stagedTable.empty() && ::stat(m_stagedTable.c_str(), &st) == 0 && st.st_size > 0;
    if (renamed && hasLines)
        renamed = ::rename(m_stagedTable.c_str(), m_tablePath.c_str()) == 0;
    else if (renamed)
        ::unlink(m_tablePath.c_str());
    // Without the table no one names them.
    for (const std::string& path : newNames) {
        if (!renamed)
            ::unlink(path.c_str());
    }
    Discard(); // the staged table, unless it was renamed
    return renamed;
}

std::map<std::string, int64_t> OutputFiles::TrimStagedTable() const
{
    std::map<std::string, int64_t> rowEnds;
    // Example: with lines of L bytes, a staged table of 2L + 37 bytes is cut to 2L. Any failure in
    // the stat or the truncate returns an empty map.
    struct stat st;
    // A line the failure cut short is no row.
    if (m_stagedTable.empty() || ::stat(m_stagedTable.c_str(), &st) != 0 ||
        ::truncate(m_stagedTable.c_str(), st.st_size - st.st_size % static_cast<off_t>(WFDISC_LINE_BYTES)) != 0)
        return rowEnds;
    std::FILE* table = std::fopen(m_stagedTable.c_str(), "r");
    if (table == nullptr)
        return rowEnds;
    ReadWfdiscTable(table, [&rowEnds](const WfdiscRow& row) {
        // Example: foff 4000, nsamp 500 and 4-byte words end at 6000. A datatype with no word size
        // counts as zero bytes, and each file keeps the largest end over all its rows.
        const int64_t end = static_cast<int64_t>(row.foff) +
                            static_cast<int64_t>(row.nsamp) * std::max(cssioWordSize(row.datatype), 0);
        int64_t& known = rowEnds[row.dfile];
        known = std::max(known, end);
    });
    std::fclose(table);
    return rowEnds;
}

void OutputFiles::KeepWrittenRows()
{
    // When a table is being replaced the map stays empty, which sends everything to Discard below.
    const std::map<std::string, int64_t> rowEnds =
        m_replacesTable ? std::map<std::string, int64_t>() : TrimStagedTable();
    // The samples after a file's last row are the row the failure cut short.
    const auto cutToRows = [&rowEnds](const Staged& file) {
        const auto end = rowEnds.find(file.name);
        return end == rowEnds.end() || ::truncate(file.path.c_str(), end->second) == 0;
    };
    // Discard also follows when no whole row was written, or when any file cannot be cut; all_of
    // stops at the first failing truncate.
    if (rowEnds.empty() || !std::all_of(m_staged.begin(), m_staged.end(), cutToRows)) {
        Discard();
        return;
    }
    // Staged files that no kept row names are deleted here, so Commit never gives them a name.
    std::erase_if(m_staged, [&rowEnds](const Staged& file) {
        if (rowEnds.contains(file.name))
            return false;
        ::unlink(file.path.c_str());
        return true;
    });
    Commit();
}

void OutputFiles::Discard()
{
    for (const Staged& file : m_staged)
        ::unlink(file.path.c_str());
    m_staged.clear();
    if (!m_stagedTable.empty())
        ::unlink(m_stagedTable.c_str());
    m_stagedTable.clear();
}

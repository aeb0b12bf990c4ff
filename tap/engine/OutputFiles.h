// The files one retrieval writes into its table's folder: the wfdisc table and its
// sample files.
//
// They are written under hidden staging names and take their own names only when the
// run ends (Commit), so a run that is stopped half-way leaves the folder as it found
// it (Discard): an earlier table at the same path and every sample file it names stay
// as they were.  A run that fails while writing (a full disk) costs no earlier table
// either; where there was none, the rows it wrote before the failure stay
// (KeepWrittenRows).
//
// Sample files are named by one rule for every tap (FirstFreeSampleFileName): a run
// never overwrites a sample file that another table may still name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// A sample file name must stay inside the table's folder: not empty, no "/", not "."
// or "..".
bool IsPlainFileName(const std::string& name);

// The name wanted when isFree says it is free; otherwise the first free name with a
// counter before its ".w" (or at its end when it has none): "DEMO1.BHZ.  .w" becomes
// "DEMO1.BHZ.  .1.w", then ".2.w" and so on.  "" when no free name fits maxLength.
std::string FirstFreeSampleFileName(const std::string& wanted, const std::function<bool(const std::string&)>& isFree,
                                    std::size_t maxLength);

class OutputFiles {
public:
    // tablePath: the absolute path of the table the run writes.  The table now at
    // that path, if any, is the one this run replaces: the sample files it names in
    // the table's folder may be written again under their names.  An empty file there
    // is no table.
    explicit OutputFiles(std::string tablePath);
    // Discards what was not committed.
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Where the run appends its wfdisc lines until Commit (an empty file of its own).
    const std::string& StagedTablePath() const { return m_stagedTable; }

    // The name a new sample file wanted as "wanted" gets: wanted itself when no file
    // of that name is in the folder or the replaced table names it, and no other
    // sample file of this run has it; else the first free name with a counter (see
    // FirstFreeSampleFileName).  "" when wanted is no plain file name or no name fits
    // a wfdisc row's dfile column.
    std::string ClaimSampleFileName(const std::string& wanted);

    // Creates the staged file of a claimed name, empty, and returns its descriptor
    // open for reading and writing (the caller closes it); -1 when it cannot.  The
    // file takes its name at Commit.
    int CreateSampleFile(const std::string& name);

    // Renames every staged sample file to its name, then the staged table onto the
    // table's path; a table without lines removes the file at that path instead, so
    // a run that wrote nothing leaves no table.  false when a file cannot be renamed;
    // what was not renamed is then discarded, and so is what took a name no file had.
    bool Commit();
    // Ends a run that failed while writing.  Where the path held a table, everything
    // staged goes, so that table and the files it names stay as they were.  Where it
    // held none, the whole lines of the staged table take the path and the sample
    // files they name take their names, each cut to the samples its rows hold; the
    // other staged files go.  Nothing is kept when a file cannot be renamed.
    void KeepWrittenRows();
    // Removes every staged file.
    void Discard();

private:
    bool IsFreeName(const std::string& name) const;
    std::string NewStagingPath(const std::string& name, int& fd);
    // Cuts the staged table to its whole lines; returns, for every sample file its
    // rows name, the byte where the last of their samples ends.
    std::map<std::string, int64_t> TrimStagedTable() const;

    std::string m_tablePath;
    std::string m_folder;
    std::string m_stagedTable;
    bool m_replacesTable = false;
    std::set<std::string> m_replacedNames; // the replaced table's sample files here
    std::set<std::string> m_claimed;
    struct Staged {
        std::string path;
        std::string name;
    };
    std::vector<Staged> m_staged;
    unsigned m_nextStaging = 0;
};

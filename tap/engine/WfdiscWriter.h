// One channel's current wfdisc row and its sample file.
//
// Samples arrive as 32-bit integers and are stored in the width and byte order of the
// row's datatype.  Rows are appended to the table one line at a time; foff of the next
// row points at the end of the samples written so far.  A tap that gives every row a
// sample file of its own derives from this class: as a row starts (StartRow) it closes
// the file of the previous row (CloseDataFile) and puts the new row's wanted file name
// in row.dfile, and the next append creates that file.
//
// During a retrieval the run's OutputFiles name and stage the sample files: the name
// wanted in row.dfile may become another by the naming rule, and row.dfile then holds
// the name used.
#pragma once

#include "util/wfdiscio.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OutputFiles;
struct SpoolPacket;

// Characters the dfile column of a wfdisc row holds.
inline constexpr std::size_t kDfileRoom = sizeof(WfdiscRow::dfile) - 1;

class CWfdiscWriter {
public:
    // Sample files are created in folder (the table's folder), by the name in
    // row.dfile, while row.dir names it for readers of the table.
    explicit CWfdiscWriter(std::string folder);
    virtual ~CWfdiscWriter();
    CWfdiscWriter(const CWfdiscWriter&) = delete;
    CWfdiscWriter& operator=(const CWfdiscWriter&) = delete;

    // Starts a new row, empty, at the packet's first sample, with the rate and datatype
    // of its samples.  False when the row cannot be started (the run then fails).
    virtual bool StartRow(const SpoolPacket& packet, float rate, const char* datatype);

    // Appends the packet's samples to the row: AppendSamples unless the tap keeps its
    // files otherwise.  Returns the bytes written, or -1.
    virtual int64_t AppendPacket(const SpoolPacket& packet, const char* datatype);

    // Appends count samples in the layout of datatype (a code of 2 or 4 bytes per
    // sample), creating the sample file (OpenDataFile) when none is open; adds them to
    // nsamp and moves endtime.  Returns the bytes written, or -1 when the file cannot
    // be created or written or the datatype has no 2- or 4-byte word; nothing is
    // counted then.
    virtual int64_t AppendSamples(const int32_t* samples, int32_t count, const char* datatype);

    // Appends the row's line to the table at path (created when missing) unless nsamp
    // is 0; then points foff at the end of the open sample file.  0, or -1 when the
    // table cannot be opened or written or the row does not fit its line.
    int WriteWfdiscLine(const std::string& path);

    void CloseDataFile();

    // From now on sample files are named and staged by the run's files (not owned;
    // null: created directly under the name in row.dfile).
    void UseOutputFiles(OutputFiles* files) { m_files = files; }

    WfdiscRow row;

    // The stream this writer collects.  The row's sta column holds only 6 characters,
    // so packets are matched on these full names.
    std::string station;
    std::string channel;
    std::string location;

protected:
    // Creates the sample file named by row.dfile, empty: through the run's files when
    // there are some (row.dfile then holds the name the rule gave), else in the folder
    // (replacing a file of that name).  true when it is open.
    bool OpenDataFile();

private:
    std::string m_folder;
    OutputFiles* m_files = nullptr;
    int m_dataFd = -1;
    int64_t m_dataBytes = 0;              // bytes in the sample file so far
    std::vector<unsigned char> m_scratch; // converted samples, reused across packets
};

using CWriterArray = std::vector<std::unique_ptr<CWfdiscWriter>>;

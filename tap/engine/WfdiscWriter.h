// One channel's current wfdisc row and its sample file.
//
// Samples arrive as 32-bit integers and are stored in the width and byte order of the
// row's datatype.  Rows are appended to the table one line at a time; foff of the next
// row points at the end of the samples written so far.  A tap that gives every row a
// sample file of its own derives from this class and names and opens the file as a
// row starts (StartRow) and as a packet's samples come (AppendPacket).
#pragma once

#include "util/wfdiscio.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SpoolPacket;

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
    // sample), creating the sample file anew on the first call; adds them to nsamp and
    // moves endtime.  Returns the bytes written, or -1 when the file cannot be created
    // or written or the datatype has no 2- or 4-byte word; nothing is counted then.
    int64_t AppendSamples(const int32_t* samples, int32_t count, const char* datatype);

    // Appends the row's line to the table at path (created when missing) unless nsamp
    // is 0; then points foff at the end of the open sample file.  0, or -1 when the
    // table cannot be opened or written or the row does not fit its line.
    int WriteWfdiscLine(const std::string& path);

    void CloseDataFile();

    // The folder the sample files go into.
    const std::string& Folder() const { return m_folder; }

    WfdiscRow row;

    // The stream this writer collects.  The row's sta column holds only 6 characters,
    // so packets are matched on these full names.
    std::string station;
    std::string channel;
    std::string location;

protected:
    // The samples in the width and byte order of datatype, in a buffer the writer
    // reuses; null when the datatype has no 2- or 4-byte word or count is negative.
    const unsigned char* FileBytes(const int32_t* samples, int32_t count, const char* datatype, std::size_t* bytes);

private:
    bool OpenDataFile();

    std::string m_folder;
    int m_dataFd = -1;
    int64_t m_dataBytes = 0;              // bytes in the sample file so far
    std::vector<unsigned char> m_scratch; // converted samples, reused across packets
};

using CWriterArray = std::vector<std::unique_ptr<CWfdiscWriter>>;

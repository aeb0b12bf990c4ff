// CWfdiscSegment: one wfdisc row with its sample file, read in chunks of at most
// 100000 samples converted to 32-bit integers.  The rows themselves come from the
// table reader beside the writer (util/wfdiscio.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/wfdiscio.h"

// Whether a row can be placed in time and drawn: its time, sample rate and sample count
// were read (a column that held no number leaves the field at its null value). The
// others stay out of the catalogue and the segment list; a null time would stretch the
// data range back by centuries and hide every good row.
bool RowCanBeShown(const WfdiscRow& row);

// One table row together with its sample file. Made with no chunk and no open file;
// call OpenDataFile, then ReadSamples as often as needed, then CloseDataFile.
class CWfdiscSegment {
public:
    static constexpr int32_t maxChunk = 100000;  // most samples one read brings in

    explicit CWfdiscSegment(const WfdiscRow& row);
    ~CWfdiscSegment();
    CWfdiscSegment(const CWfdiscSegment&) = delete;
    CWfdiscSegment& operator=(const CWfdiscSegment&) = delete;

    // The sample file's path: dir without blanks, a slash and dfile; dfile alone when
    // the blank-free dir is "." or empty. Relative paths are taken from the current
    // folder, which the viewer sets to the table's folder.
    std::string DataFilePath() const;

    // Opens the sample file for reading. Returns true when it opened; false when it is
    // missing, unreadable or not a plain file (a pipe, a device, a folder), at once.
    bool OpenDataFile();

    // Reads the chunk that starts at sample index `first` of the row: at most
    // maxChunk samples, at most the samples left in the row, and at most `wanted`
    // when wanted > 0. Returns the number of samples now in the chunk (fewer when the
    // file ends early, 0 when first is outside the row or no file is open), or -1 when
    // the datatype is not "i2", "i4", "s2" or "s4" (the chunk is then released).
    int ReadSamples(int32_t first, int32_t wanted);

    // Releases the chunk and closes the file. Always true.
    bool CloseDataFile();

    const WfdiscRow& row() const { return m_row; }
    const int32_t* samples() const { return m_count > 0 ? m_samples.data() : nullptr; }
    int32_t first() const { return m_first; }
    int32_t count() const { return m_count; }
    bool isOpen() const { return m_fd >= 0; }

private:
    void releaseChunk();

    const WfdiscRow m_row;
    std::vector<int32_t> m_samples;  // capacity kept between chunks of one walk
    std::vector<unsigned char> m_bytes;  // the chunk as stored, converted into m_samples
    int32_t m_first = 0;
    int32_t m_count = 0;
    int m_fd = -1;
};

// The data view's segment list: one owned segment per table row, in table order.
class CWfdiscSegmentList {
public:
    void Append(const WfdiscRow& row) { m_segments.push_back(std::make_unique<CWfdiscSegment>(row)); }
    CWfdiscSegment& At(int i) { return *m_segments[i]; }
    const CWfdiscSegment& At(int i) const { return *m_segments[i]; }
    int Count() const { return static_cast<int>(m_segments.size()); }
    void Clear() { m_segments.clear(); }

private:
    std::vector<std::unique_ptr<CWfdiscSegment>> m_segments;
};

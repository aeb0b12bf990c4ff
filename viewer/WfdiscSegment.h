// Reading side of the wfdisc format: the line rule that picks the rows of a table
// file, the parse of one row, and CWfdiscSegment, one row with its sample file, read
// in chunks of at most 100000 samples converted to 32-bit integers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/wfdiscio.h"

// Fills row from one table line by the fixed columns of the wfdisc line. Numbers and
// the texts sta, chan, instype, datatype and lddate are read as words from their
// column's first position (leading blanks skipped, so a blank column takes the next
// word along the line); dir and dfile are their whole columns without trailing blanks
// (file names may hold blanks); segtype and clip are the single characters at their
// columns. A field whose column holds nothing readable, or lies beyond the end of
// the line, keeps the value row had (start from WFDISC_NULL_ROW). The line's length
// is not checked: apply the line rule (ReadWfdiscTable) first.
void ParseWfdiscRow(std::string_view line, WfdiscRow& row);

// Reads a table file by the line rule: the file is read as text (a carriage return
// before a line feed is dropped) in pieces of at most 284 characters, each ending
// after a line feed or at 284 characters; only a piece of exactly 284 characters is
// a row, parsed and handed to onRow. Other pieces are skipped silently. Returns the
// number of rows.
int ReadWfdiscTable(std::FILE* table, const std::function<void(const WfdiscRow&)>& onRow);

// Copies the text without its blank characters.
std::string StripBlanks(std::string_view text);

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

    // Opens the sample file for reading. Returns true when it opened.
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

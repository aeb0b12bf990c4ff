// The rows of a Vorn retrieval: every wfdisc row has a sample file of its own, named
// by the time of its first sample, its station and its channel, so foff is always 0.
#pragma once

#include "tap/engine/SpoolDecoder.h"
#include "tap/engine/WfdiscWriter.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>

// The sample file of a row that starts at time: the time in layout 6 of utilDttostr
// (time format 0, "20050525123456") or layout 3 (any other, "2005145123456.000"),
// then station, "-", channel and ".w".  withMilliseconds adds ".mmm" to layout 6.
std::string SampleFileName(double time, std::string_view station, std::string_view channel, int timeFormat,
                           bool withMilliseconds = false);

// Room a sample file name keeps for the counter that the run's files add to a name
// that is taken: "." and one digit.
inline constexpr std::size_t kSampleFileCounterRoom = 2;

// The characters a station and a channel name may have together so that every name
// a row's sample file can get fits the dfile column: the plain form with a counter
// (the millisecond form is used only where it fits with one as well).  time is any
// time of the run: the layouts are of fixed width.
std::size_t SampleFileNameRoom(double time, int timeFormat);

// Starts row for the record as the first of its row: the null row with the record's
// names, instrument type, times, count, rate (1 / interval), calibration, datatype,
// dir ".", foff 0, jdate, the load date of now and dfile = SampleFileName.  The file
// name takes the full station name, which the row's sta column may cut.  False (dfile
// left "-") when that name does not fit the column.
bool FillWfdiscRow(WfdiscRow& row, const SpoolPacket& record, const char* datatype, int timeFormat);

// The file names the rows of one run asked for.  A row that asks for a name another
// row asked for first gets milliseconds in its time, where they fit; the run's files
// then add a counter where that name is taken too.
class CVornSampleNames {
public:
    // The name a row starting with this plain name asks for.
    std::string Wanted(const std::string& plain, const std::string& withMilliseconds);

private:
    std::set<std::string> m_asked;
};

class CVornWfdiscWriter : public CWfdiscWriter {
public:
    // The row starts as the null row with sta and chan set; names is shared by the
    // writers of one run.
    CVornWfdiscWriter(std::string folder, const std::string& station, const std::string& channel, int timeFormat,
                      std::shared_ptr<CVornSampleNames> names);

    // Closes the file of the row before and fills the row (FillWfdiscRow) with the name
    // it asks for; the first append creates its file.  False when the name does not
    // fit the dfile column.
    bool StartRow(const SpoolPacket& packet, float rate, const char* datatype) override;
    // Appends the samples to the row's file; the row ends at the packet's last sample
    // as the server times it.  Bytes written, or -1.
    int64_t AppendPacket(const SpoolPacket& packet, const char* datatype) override;

private:
    int m_timeFormat;
    std::shared_ptr<CVornSampleNames> m_names;
};

// The decoding pass of a retrieval: the spool file's packets become sample files and
// wfdisc rows, one row per unbroken stretch of one channel.
#pragma once

#include "tap/PacketSpool.h"
#include "tap/WfdiscWriter.h"

#include <functional>
#include <string>

// nsamp is printed in 8 columns, so a row is closed before it would reach this.
inline constexpr int32_t kMaxRowSamples = 100000000;

enum class DecodeResult {
    Done,
    DataFileError,  // a sample file cannot be written, or the datatype has no word size
    WfdiscError,    // a line cannot be appended to the table
    SpoolReadError, // the spool file cannot be read back
};

struct DecodeOutcome {
    DecodeResult result = DecodeResult::Done;
    int skippedPackets = 0; // packets whose data are not 32-bit samples of a valid rate
};

// Reads every record and appends it to the writer of its stream (station, channel
// and location compared ignoring case); records of other streams are left out.  A
// record continues its writer's row when it starts 0.9 to 1.1 sample intervals from
// the row's last sample and has the row's datatype and rate; otherwise the row's line
// is written to wfdiscPath and a new row starts.  outputByteOrder 1 writes big-endian
// samples.  onSkip hears the running count of skipped packets.
DecodeOutcome DecodeSpool(CPacketFileReader& reader, CWriterArray& writers, int outputByteOrder,
                          const std::string& wfdiscPath, const std::function<void(int)>& onSkip);

// Closes every sample file and writes each writer's last row.  Returns the number of
// writers that received data, or -1 when a line cannot be written.
int FinishWriters(CWriterArray& writers, const std::string& wfdiscPath);

// A writer for one stream of the catalogue, its samples going to
// "<folder>/STA.CHA.LC.w" while the row names that file relative to the table.
std::unique_ptr<CWfdiscWriter> MakeStreamWriter(const std::string& folder, const std::string& station,
                                                const std::string& channel, const std::string& location,
                                                double rate);

// A location as the catalogue and the writers keep it: two blanks when there is none.
std::string NormalizeLocation(const std::string& location);

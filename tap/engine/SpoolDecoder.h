// The decoding pass of a retrieval: the spool file's packets become sample files and
// wfdisc rows, one row per unbroken stretch of one channel.  The protocol's spool form
// reads its records back; the pass itself, the row rules and the writers are the
// same for every protocol.
#pragma once

#include "tap/engine/PacketSpool.h"
#include "tap/engine/WfdiscWriter.h"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

// nsamp is printed in 8 columns, so a row is closed before it would reach this.
inline constexpr int32_t kMaxRowSamples = 100000000;

// One spooled packet as the decoding pass sees it, whatever the protocol's record.
struct SpoolPacket {
    std::string_view station;
    std::string_view channel;
    std::string_view location; // empty for a stream without one
    double firstTime = 0;      // epoch seconds of the first sample
    double interval = 0;       // seconds between samples
    int32_t sampleCount = 0;
    int sampleSize = 0;        // bytes per sample on the server: the width written out
    // One 32-bit integer per sample in host order; null when the packet's data are not
    // in that form (the pass then skips the packet).
    const int32_t* samples = nullptr;

    // What a protocol may tell besides, for the rows of taps that record it.
    double lastTime = 0;       // epoch seconds of the last sample, as the server times it
    bool startsSegment = false; // the server marks it as not continuing the packet before
    std::string_view instype;  // instrument type
    float calib = 0.0f;        // the wfdisc null values when not told
    float calper = -1.0f;
};

// The protocol's spool record, as the decoding pass reads it back.
class SpoolForm {
public:
    virtual ~SpoolForm() = default;
    // Reads the next record into packet, whose views stay valid until the next call.
    // Returns the record's size, or kSpoolEnd, kSpoolNoMemory or kSpoolReadError.
    virtual int64_t ReadPacket(CPacketFileReader& reader, SpoolPacket& packet) = 0;
    // True when the packet starts where the row's next sample is due, as closely as
    // the protocol's times allow.
    virtual bool Follows(const WfdiscRow& row, const SpoolPacket& packet) const = 0;
};

enum class DecodeResult {
    Done,
    DataFileError,  // a sample file cannot be written, or the datatype has no word size
    WfdiscError,    // a line cannot be appended to the table
    SpoolReadError, // the spool file cannot be read back
    Stopped,        // the stop flag was set
};

struct DecodeOutcome {
    DecodeResult result = DecodeResult::Done;
    int skippedPackets = 0; // packets whose data are not 32-bit samples of a valid rate
};

// Reads every record and appends it to the writer of its stream: the first whose
// station, channel and location equal the record's, else the first where they match
// ignoring case; records of other streams are left out.  A record continues its writer's row when it follows the row (the form says
// when) and has the row's datatype and rate; otherwise the row's line is written to
// wfdiscPath and a new row starts.  outputByteOrder 1 writes big-endian samples.
// onSkip hears the running count of skipped packets.  A stop flag set to any value but
// 0 ends the pass before the next record.
DecodeOutcome DecodeSpool(CPacketFileReader& reader, SpoolForm& form, CWriterArray& writers, int outputByteOrder,
                          const std::string& wfdiscPath, const std::function<void(int)>& onSkip,
                          const std::atomic<unsigned char>* stop = nullptr);

// Closes every sample file and writes each writer's last row.  Returns the number of
// writers that received data, or -1 when a line cannot be written.
int FinishWriters(CWriterArray& writers, const std::string& wfdiscPath);

// A writer for one stream of the catalogue, its samples going to
// "<folder>/STA.CHA.LC.w" while the row names that file relative to the table.
std::unique_ptr<CWfdiscWriter> MakeStreamWriter(const std::string& folder, const std::string& station,
                                                const std::string& channel, const std::string& location,
                                                double rate);

// A location as the catalogue and the writers keep it: two blanks when there is none
// or it is blank.
std::string NormalizeLocation(std::string_view location);

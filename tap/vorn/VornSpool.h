// The spool record of a Vorn retrieval: a VornPacketRecord as 88 bytes of fixed
// fields, little-endian, followed by its samples as 32-bit words.
//
//   offset  width        field
//        0  8            sta
//        8  4 each       lat, lon, elev, depth
//       24  8            chan
//       32  8            instype
//       40  4 each       sint, calib, calper, vang, hang
//       60  8            tofs
//       68  8            tlast
//       76  4            flag
//       80  4            nsamp
//       84  4            wrdsiz
//       88  4 x nsamp    samples
#pragma once

#include "tap/engine/PacketSpool.h"
#include "tap/engine/SpoolDecoder.h"
#include "vask/vornrecord.h"

#include <memory>

inline constexpr int kVornSpoolHeadBytes = 88;
// Samples a spooled record holds at most: as many 4-byte samples as a packet's data
// area.
inline constexpr int32_t kVornSpoolMaxSamples = VASK_DATA_AREA / 4;
// The result of ReadVornRecord at the end of the file: the spool's own.
inline constexpr int kVornSpoolEnd = kSpoolEnd;
// The result that names the samples (the field after wrdsiz, the seventeenth).
inline constexpr int kVornSpoolSamples = -18;

// Appends the record to the spool file, each name as its first 8 characters.  0, or
// the negative number of the field whose write failed: -1 for sta ... -17 for wrdsiz,
// -18 for the samples (also for a sample count the file does not take).
int WriteVornRecord(int fd, const VornPacketRecord& record);

// Reads the next record; its samples go into the record's own area.  0;
// kVornSpoolEnd when the file ends before it; kVornSpoolSamples for a record of more
// than kVornSpoolMaxSamples samples (refused before its samples are read) or whose
// samples are cut short; the negative number of the field that could not be read
// whole, or of the sample count when it is negative.
int ReadVornRecord(CPacketFileReader& reader, VornPacketRecord& record);

// The records as the decoding pass reads them: a packet continues a row when it is not
// flagged and its first sample lies within 0.0001 s of where the row's next sample is
// due.  A packet timed before 1970 holds no usable samples.
class CVornSpoolForm : public SpoolForm {
public:
    CVornSpoolForm();
    int64_t ReadPacket(CPacketFileReader& reader, SpoolPacket& packet) override;
    bool Follows(const WfdiscRow& row, const SpoolPacket& packet) const override;

private:
    std::unique_ptr<VornPacketRecord> m_record;
};

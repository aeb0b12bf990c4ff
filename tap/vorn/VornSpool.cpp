#include "tap/vorn/VornSpool.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

// The record is little-endian and its samples are in host order: one layout only on
// the little-endian hosts the suite runs on.
static_assert(std::endian::native == std::endian::little, "the spool record is little-endian");

namespace {

// Where each of the 17 fixed fields ends; the samples follow.
constexpr std::array<int, 17> kFieldEnds = {8, 12, 16, 20, 24, 32, 40, 44, 48, 52, 56, 60, 68, 76, 80, 84, 88};
static_assert(kFieldEnds.back() == kVornSpoolHeadBytes);

// The negative number of the field that holds byte offset of the record.
int FieldAt(std::size_t offset)
{
    for (std::size_t i = 0; i < kFieldEnds.size(); ++i) {
        if (offset < static_cast<std::size_t>(kFieldEnds[i]))
            return -static_cast<int>(i + 1);
    }
    return kVornSpoolSamples;
}

// The fixed fields in table order, each copied to or from the head as it is in memory;
// a name is its first 8 characters.
template <typename Head, typename Record, typename Copy>
void EachField(Head* head, Record& r, Copy copy)
{
    std::size_t at = 0;
    auto field = [&](auto* value, std::size_t size) {
        copy(head + at, value, size);
        at += size;
    };
    auto number = [&](auto& value) { field(&value, sizeof value); };
    field(r.sta, VASK_NAMELEN);
    number(r.lat);
    number(r.lon);
    number(r.elev);
    number(r.depth);
    field(r.chan, VASK_NAMELEN);
    field(r.instype, VASK_NAMELEN);
    number(r.sint);
    number(r.calib);
    number(r.calper);
    number(r.vang);
    number(r.hang);
    number(r.tofs);
    number(r.tlast);
    number(r.flag);
    number(r.nsamp);
    number(r.wrdsiz);
}

} // namespace

// A gen1 packet carries at most VASK_MAXDAT data bytes and every sample takes at least
// one of them, compressed or not, so no decoded packet holds more samples than a
// record may: refusing a larger record costs no packet the server can send, and
// keeps out of the spool what its reader would refuse.
static_assert(VASK_MAXDAT <= kVornSpoolMaxSamples, "a decoded gen1 packet must fit one spool record");

int WriteVornRecord(int fd, const VornPacketRecord& record)
{
    if (record.nsamp < 0 || record.nsamp > kVornSpoolMaxSamples)
        return kVornSpoolSamples;
    unsigned char head[kVornSpoolHeadBytes];
    EachField(head, record, [](unsigned char* at, const void* value, std::size_t n) { std::memcpy(at, value, n); });
    std::size_t written = 0;
    const std::size_t sampleBytes = 4 * static_cast<std::size_t>(record.nsamp);
    if (WriteSpoolRecord(fd, head, sizeof head, record.samples, sampleBytes, &written) < 0)
        return FieldAt(written);
    return 0;
}

int ReadVornRecord(CPacketFileReader& reader, VornPacketRecord& record)
{
    unsigned char head[kVornSpoolHeadBytes];
    std::size_t got = 0;
    const bool read = reader.Read(head, sizeof head, &got);
    // A read that delivers nothing at a record's start is the end of the file; a
    // failed or cut one is not.
    if (read && got == 0)
        return kVornSpoolEnd;
    if (!read || got < sizeof head)
        return FieldAt(got);
    EachField(head, record, [](const unsigned char* at, void* value, std::size_t n) { std::memcpy(value, at, n); });
    record.sta[VASK_NAMELEN] = '\0';
    record.chan[VASK_NAMELEN] = '\0';
    record.instype[VASK_NAMELEN] = '\0';

    if (record.nsamp < 0)
        return FieldAt(80);
    if (record.nsamp > kVornSpoolMaxSamples)
        return kVornSpoolSamples;
    const std::size_t sampleBytes = 4 * static_cast<std::size_t>(record.nsamp);
    if (!reader.Read(record.area, sampleBytes, &got) || got != sampleBytes)
        return kVornSpoolSamples;
    record.samples = record.area;
    return 0;
}

CVornSpoolForm::CVornSpoolForm()
    : m_record(std::make_unique<VornPacketRecord>())
{
}

int64_t CVornSpoolForm::ReadPacket(CPacketFileReader& reader, SpoolPacket& packet)
{
    const int result = ReadVornRecord(reader, *m_record);
    if (result == kVornSpoolEnd)
        return kSpoolEnd;
    if (result != 0)
        return kSpoolReadError;
    const VornPacketRecord& r = *m_record;
    packet.station = r.sta;
    packet.channel = r.chan;
    packet.location = {};
    packet.firstTime = r.tofs;
    packet.lastTime = r.tlast;
    packet.interval = r.sint;
    packet.sampleCount = r.nsamp;
    packet.sampleSize = r.wrdsiz;
    packet.startsSegment = r.flag != 0;
    packet.instype = r.instype;
    packet.calib = r.calib;
    packet.calper = r.calper;
    // Rows and sample files are named by calendar time, which starts in 1970.
    packet.samples = r.tofs >= 0 && std::isfinite(r.tlast) ? r.samples : nullptr;
    return kVornSpoolHeadBytes + 4 * static_cast<int64_t>(r.nsamp);
}

bool CVornSpoolForm::Follows(const WfdiscRow& row, const SpoolPacket& packet) const
{
    return !packet.startsSegment && std::fabs(row.endtime + packet.interval - packet.firstTime) <= 0.0001;
}

/*
 * Turns spooled packets into sample files and wfdisc rows. DecodeSpool reads each record through
 * the protocol's SpoolForm and finds the writer for its stream. It then checks the samples and
 * either extends the writer's open row or writes that row's line and starts a new one.
 * FinishWriters closes the files and writes each writer's last line, and NormalizeLocation gives
 * packets and writers one form of location so they compare equal.
 */
#include "tap/engine/SpoolDecoder.h"

#include "util/cssio.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

bool SameName(const std::string& name, std::string_view text, bool ignoreCase)
{
    // The size check comes first, so strncasecmp compares whole names of equal length.
    return name.size() == text.size() &&
           (ignoreCase ? strncasecmp(name.data(), text.data(), text.size()) == 0 : name == text);
}

CWfdiscWriter* FindWriter(CWriterArray& writers, const SpoolPacket& packet)
{
    // Normalizing lets "", " " and "  " all match a writer kept with two blanks.
    const std::string location = NormalizeLocation(packet.location);
    // A server may hold two streams whose names differ only in case, each with a
    // writer of its own: the exact name is looked for first, so their data never mix.
    for (const bool ignoreCase : {false, true}) {
        for (auto& writer : writers) {
            if (SameName(writer->station, packet.station, ignoreCase) &&
                SameName(writer->channel, packet.channel, ignoreCase) &&
                SameName(writer->location, location, ignoreCase))
                return writer.get();
        }
    }
    return nullptr;
}

// The samples must be exactly one 32-bit integer each, at a usable rate; anything
// else would be read past its end or give rows no reader can place in time.
bool HoldsUsableSamples(const SpoolPacket& packet)
{
    return packet.samples != nullptr && packet.sampleCount > 0 && packet.sampleCount < kMaxRowSamples &&
           std::isfinite(packet.interval) && packet.interval > 0 &&
           std::isfinite(static_cast<float>(1.0 / packet.interval));
}

bool ContinuesRow(const SpoolForm& form, const WfdiscRow& row, const SpoolPacket& packet, const char* datatype,
                  float rate)
{
    // A row with no samples yet is never continued, so the packet starts it.
    if (row.nsamp <= 0 || std::strcmp(row.datatype, datatype) != 0 || row.samprate != rate)
        return false;
    // Example: a row of 99,999,990 samples cannot take a packet of 10, because the sum reaches
    // kMaxRowSamples.
    if (static_cast<int64_t>(row.nsamp) + packet.sampleCount >= kMaxRowSamples)
        return false;
    return form.Follows(row, packet);
}

} // namespace

std::unique_ptr<CWfdiscWriter> MakeStreamWriter(const std::string& folder, const std::string& station,
                                                const std::string& channel, const std::string& location,
                                                double rate)
{
    auto writer = std::make_unique<CWfdiscWriter>(folder);
    writer->station = station;
    writer->channel = channel;
    writer->location = NormalizeLocation(location);
    WfdiscRow& row = writer->row;
    row.samprate = static_cast<float>(rate);
    // Example: station "DEMO1", channel "BHZ" and no location give chan "BHZ  " and dfile
    // "DEMO1.BHZ.  .w"; snprintf cuts either value to its column.
    std::snprintf(row.chan, sizeof row.chan, "%s%s", channel.c_str(), writer->location.c_str());
    std::snprintf(row.sta, sizeof row.sta, "%s", station.c_str());
    std::snprintf(row.dir, sizeof row.dir, ".");
    std::snprintf(row.dfile, sizeof row.dfile, "%s.%s.%s.w", station.c_str(), channel.c_str(),
                  writer->location.c_str());
    row.foff = 0;
    return writer;
}

std::string NormalizeLocation(std::string_view location)
{
    // Any blank location (a server may send one blank) is "no location": the settings
    // file keeps no blanks, so only two blanks come back the same after a restart.
    const bool blank = location.find_first_not_of(' ') == std::string_view::npos;
    return blank ? std::string("  ") : std::string(location);
}

DecodeOutcome DecodeSpool(CPacketFileReader& reader, SpoolForm& form, CWriterArray& writers, int outputByteOrder,
                          const std::string& wfdiscPath, const std::function<void(int)>& onSkip,
                          const std::atomic<unsigned char>* stop)
{
    const uint32_t order = outputByteOrder == 1 ? CSSIO_BIG_ENDIAN : CSSIO_LITTLE_ENDIAN;
    DecodeOutcome outcome;
    SpoolPacket packet;
    for (;;) {
        if (stop != nullptr && *stop != 0) {
            outcome.result = DecodeResult::Stopped;
            return outcome;
        }
        const int64_t size = form.ReadPacket(reader, packet);
        // Only the end of the spool gives Done; kSpoolNoMemory and kSpoolReadError both end as
        // SpoolReadError.
        if (size == kSpoolEnd)
            return outcome;
        if (size < 0) {
            outcome.result = DecodeResult::SpoolReadError;
            return outcome;
        }
        CWfdiscWriter* writer = FindWriter(writers, packet);
        // Records of streams without a writer, and empty packets, are passed over without counting
        // as skipped.
        if (writer == nullptr || packet.sampleCount == 0)
            continue;

        if (!HoldsUsableSamples(packet)) {
            ++outcome.skippedPackets;
            if (onSkip)
                onSkip(outcome.skippedPackets);
            continue;
        }
        const char* datatype = cssioDatatype(packet.sampleSize, order, 1);
        if (cssioWordSize(datatype) < 0) {
            outcome.result = DecodeResult::DataFileError;
            return outcome;
        }

        const float rate = static_cast<float>(1.0 / packet.interval);
        const WfdiscRow& row = writer->row;
        if (!ContinuesRow(form, row, packet, datatype, rate)) {
            // The old row's line is written only if it holds samples; then the writer starts a new
            // row at this packet.
            if (row.nsamp > 0 && writer->WriteWfdiscLine(wfdiscPath) != 0) {
                outcome.result = DecodeResult::WfdiscError;
                return outcome;
            }
            if (!writer->StartRow(packet, rate, datatype)) {
                outcome.result = DecodeResult::DataFileError;
                return outcome;
            }
        }
        if (writer->AppendPacket(packet, datatype) < 0) {
            outcome.result = DecodeResult::DataFileError;
            return outcome;
        }
    }
}

int FinishWriters(CWriterArray& writers, const std::string& wfdiscPath)
{
    int counted = 0;
    for (auto& writer : writers) {
        writer->CloseDataFile();
        // Each writer whose row has a non-negative rate and sample count gets a line and is
        // counted. Its sample file is closed before that line is written.
        if (writer->row.samprate >= 0 && writer->row.nsamp >= 0) {
            if (writer->WriteWfdiscLine(wfdiscPath) != 0)
                return -1;
            ++counted;
        }
    }
    return counted;
}

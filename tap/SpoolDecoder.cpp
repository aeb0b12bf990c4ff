/*
 * Turns a spool file's packet records into sample files and wfdisc lines. DecodeSpool reads
 * records in order and finds the writer whose station, channel and normalized location match each
 * one. It checks that the samples are 32-bit integers at a finite rate, then either extends the
 * writer's open row or writes that row's line and starts a new row, and appends the samples. The
 * writers' rows carry this state from one record to the next. A row's line is written only when
 * the row breaks, so FinishWriters must follow to write each last row.
 */
#include "tap/SpoolDecoder.h"

#include "util/cssio.h"
#include "wex/wex.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The Wex data type of 32-bit integer samples.
constexpr uint8_t kInt32DataType = 3;

bool SameName(const std::string& name, const char* text)
{
    return strcasecmp(name.c_str(), text) == 0;
}

CWfdiscWriter* FindWriter(CWriterArray& writers, const SpoolPacketHeader& header)
{
    // Normalizing the record's location lets a record with no location match a writer that
    // MakeStreamWriter stored with two blanks.
    const std::string location = NormalizeLocation(header.location);
    for (auto& writer : writers) {
        if (SameName(writer->station, header.station) && SameName(writer->channel, header.channel) &&
            SameName(writer->location, location.c_str()))
            return writer.get();
    }
    // A record that matches no writer is left out by DecodeSpool and not counted as skipped.
    return nullptr;
}

// The samples must be exactly one 32-bit integer each, at a usable rate; anything
// else would be read past its end or give rows no reader can place in time.
bool HoldsUsableSamples(const SpoolPacketHeader& header, double interval)
{
    // 100 samples must come with exactly 400 data bytes. The float test is needed because the rate
    // is stored as a float, and a very short interval could make 1/interval infinite in float.
    return header.dataType == kInt32DataType && header.sampleCount > 0 && header.sampleCount < kMaxRowSamples &&
           static_cast<int64_t>(header.dataBytes) == 4 * static_cast<int64_t>(header.sampleCount) &&
           std::isfinite(interval) && interval > 0 && std::isfinite(static_cast<float>(1.0 / interval));
}

bool ContinuesRow(const WfdiscRow& row, const SpoolPacketHeader& header, double interval, const char* datatype,
                  float rate)
{
    // A row with nsamp 0 has no samples yet, so it cannot be continued and is restarted.
    if (row.nsamp <= 0 || std::strcmp(row.datatype, datatype) != 0 || row.samprate != rate)
        return false;
    // The combined count must stay below kMaxRowSamples: a row of 99,999,990 samples cannot take a
    // record of 20 more.
    if (static_cast<int64_t>(row.nsamp) + header.sampleCount >= kMaxRowSamples)
        return false;
    // With a 0.01 s interval, the record's first time must lie 0.009 to 0.011 s from the row's
    // endtime.
    const double gap = std::fabs(header.firstTime - row.endtime);
    return 0.9 * interval <= gap && gap <= 1.1 * interval;
}

void StartRow(WfdiscRow& row, const SpoolPacketHeader& header, const char* datatype, float rate)
{
    // nsamp and endtime go to zero, so the row counts only the samples appended after this point.
    row.time = header.firstTime;
    row.endtime = 0;
    row.nsamp = 0;
    row.samprate = rate;
    // snprintf cuts the datatype to the field's size and always ends it with a terminator.
    std::snprintf(row.datatype, sizeof row.datatype, "%s", datatype);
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
    // This rate holds until DecodeSpool starts a row, which sets 1/interval from the packet.
    row.samprate = static_cast<float>(rate);
    // chan is the channel followed by the location, e.g. "BHZ" and two blanks, cut to the field's
    // size.
    std::snprintf(row.chan, sizeof row.chan, "%s%s", channel.c_str(), writer->location.c_str());
    std::snprintf(row.sta, sizeof row.sta, "%s", station.c_str());
    // The directory "." makes dfile relative to the table's folder.
    std::snprintf(row.dir, sizeof row.dir, ".");
    std::snprintf(row.dfile, sizeof row.dfile, "%s.%s.%s.w", station.c_str(), channel.c_str(),
                  writer->location.c_str());
    row.foff = 0;
    return writer;
}

std::string NormalizeLocation(const std::string& location)
{
    // Only an empty location is replaced; any other text, blanks included, comes back unchanged.
    return location.empty() ? std::string("  ") : location;
}

DecodeOutcome DecodeSpool(CPacketFileReader& reader, CWriterArray& writers, int outputByteOrder,
                          const std::string& wfdiscPath, const std::function<void(int)>& onSkip)
{
    // Any order other than 1 writes little-endian samples.
    const uint32_t order = outputByteOrder == 1 ? CSSIO_BIG_ENDIAN : CSSIO_LITTLE_ENDIAN;
    DecodeOutcome outcome;
    SpoolRecord record;
    for (;;) {
        // kSpoolEnd ends the pass successfully; any other negative size is a read error.
        const int64_t size = ReadPacketRecord(reader, record);
        if (size == kSpoolEnd)
            return outcome;
        if (size < 0) {
            outcome.result = DecodeResult::SpoolReadError;
            return outcome;
        }
        const SpoolPacketHeader& header = record.header;
        CWfdiscWriter* writer = FindWriter(writers, header);
        // Records with no samples are dropped without raising skippedPackets.
        if (writer == nullptr || header.sampleCount == 0)
            continue;

        const double interval = wexSampleInterval(header.rateFactor, header.rateMultiplier);
        if (!HoldsUsableSamples(header, interval)) {
            ++outcome.skippedPackets;
            if (onSkip)
                onSkip(outcome.skippedPackets);
            continue;
        }
        // The datatype comes from the header's sample size and the chosen byte order. One without
        // a word size stops the pass.
        const char* datatype = cssioDatatype(header.sampleSize, order, 1);
        if (cssioWordSize(datatype) < 0) {
            outcome.result = DecodeResult::DataFileError;
            return outcome;
        }

        const float rate = static_cast<float>(1.0 / interval);
        WfdiscRow& row = writer->row;
        if (!ContinuesRow(row, header, interval, datatype, rate)) {
            // Only a row holding samples is written, so a writer's first record just starts a row.
            if (row.nsamp > 0 && writer->WriteWfdiscLine(wfdiscPath) != 0) {
                outcome.result = DecodeResult::WfdiscError;
                return outcome;
            }
            StartRow(row, header, datatype, rate);
        }
        // A failed append stops the whole pass; rows already written stay in the table.
        if (writer->AppendSamples(record.Samples(), header.sampleCount, datatype) < 0) {
            outcome.result = DecodeResult::DataFileError;
            return outcome;
        }
    }
}

int FinishWriters(CWriterArray& writers, const std::string& wfdiscPath)
{
    int counted = 0;
    for (auto& writer : writers) {
        // The sample file is closed before its row's line is appended.
        writer->CloseDataFile();
        // For every writer whose row has a non-negative rate and sample count, a line is written
        // and the writer is counted.
        if (writer->row.samprate >= 0 && writer->row.nsamp >= 0) {
            // The loop stops at the first failed line, so later writers are neither closed nor
            // written.
            if (writer->WriteWfdiscLine(wfdiscPath) != 0)
                return -1;
            ++counted;
        }
    }
    return counted;
}

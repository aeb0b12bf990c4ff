// The decoding pass over spool records as a server's packets could make them: any
// names, times, rates, counts, sample sizes and data lengths.  A pass that ends
// without an error leaves a table of whole lines whose rows tile each sample file:
// the first row of a file starts at offset 0, each next one where the one before
// ends, and the last one ends at the file's end.
#include "tap/engine/SpoolDecoder.h"
#include "tap/wex/WexSpool.h"
#include "tests/support/scratch_folder.h"
#include "util/cssio.h"
#include "util/wfdiscio.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const ScratchFolder& folder()
{
    return programScratchFolder("fuzz_tap_spool");
}

struct Stream {
    const char* station;
    const char* channel;
    const char* location;
};
// The streams the run asked for; packets name these, their case variants or others.
constexpr Stream kStreams[] = {{"ABC", "BHZ", "00"}, {"ABC", "BHN", "00"}, {"LONGSTA", "HHZ", ""}};

template <size_t N>
void fuzzName(FuzzedDataProvider& in, const char* usual, char (&out)[N])
{
    std::string name = in.ConsumeBool() ? std::string(usual) : in.ConsumeRandomLengthString(N - 1);
    if (in.ConsumeBool() && !name.empty())
        name[0] = static_cast<char>(name[0] ^ 0x20); // the other letter case
    std::snprintf(out, N, "%s", name.c_str());
}

// One record: mostly a packet that follows the last one of its stream, sometimes any.
void spoolPacket(FuzzedDataProvider& in, int fd, std::map<int, double>& nextTime)
{
    const int stream = in.ConsumeIntegralInRange(0, 2);
    SpoolPacketHeader header;
    fuzzName(in, kStreams[stream].station, header.station);
    fuzzName(in, kStreams[stream].channel, header.channel);
    fuzzName(in, kStreams[stream].location, header.location);
    header.rateFactor = in.ConsumeBool() ? 40 : in.ConsumeIntegral<int16_t>();
    header.rateMultiplier = in.ConsumeBool() ? 1 : in.ConsumeIntegral<int16_t>();
    header.sampleCount = in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 300) : in.ConsumeIntegral<int32_t>();
    const double rate = header.rateFactor > 0 && header.rateMultiplier > 0 ? header.rateFactor * 1.0 : 1.0;
    header.firstTime = in.ConsumeBool() ? nextTime[stream] : in.ConsumeFloatingPoint<double>();
    nextTime[stream] = header.firstTime + header.sampleCount / rate;
    header.dataType = in.ConsumeBool() ? 3 : in.ConsumeIntegral<uint8_t>();
    header.sampleSize = in.ConsumeBool() ? 4 : in.ConsumeIntegral<uint8_t>();
    const bool wholeSamples = header.sampleCount >= 0 && header.sampleCount <= 300 && in.ConsumeBool();
    header.dataBytes = wholeSamples ? 4 * static_cast<uint32_t>(header.sampleCount)
                                    : in.ConsumeIntegralInRange<uint32_t>(0, 1300);
    std::vector<uint8_t> data = in.ConsumeBytes<uint8_t>(header.dataBytes);
    data.resize(header.dataBytes);
    if (WritePacketRecord(fd, header, data.data()) < 0)
        std::abort();
}

void checkTable(const std::string& table)
{
    const std::string text = fileContents(table);
    if (text.size() % WFDISC_LINE_BYTES != 0)
        std::abort();
    std::map<std::string, int64_t> fileEnd; // where the next row of each file starts
    for (size_t at = 0; at < text.size(); at += WFDISC_LINE_BYTES) {
        WfdiscRow row = WFDISC_NULL_ROW;
        ParseWfdiscRow(std::string_view(text).substr(at, WFDISC_LINE_BYTES), row);
        const int size = cssioWordSize(row.datatype);
        if ((size != 2 && size != 4) || row.nsamp <= 0)
            std::abort();
        int64_t& end = fileEnd[row.dfile];
        if (row.foff != end)
            std::abort();
        end += static_cast<int64_t>(size) * row.nsamp;
    }
    for (const auto& [dfile, end] : fileEnd) {
        if (fileSize(folder().file(dfile)) != end)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string spool = folder().file("spool");
    const std::string table = folder().file("out.wfdisc");
    std::remove(table.c_str());
    const int fd = ::open(spool.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        std::abort();
    std::map<int, double> nextTime;
    const int packets = in.ConsumeIntegralInRange(0, 48);
    for (int i = 0; i < packets && in.remaining_bytes() > 0; ++i)
        spoolPacket(in, fd, nextTime);
    if (in.ConsumeBool()) // a record cut short at the end of the file
        ::ftruncate(fd, ::lseek(fd, 0, SEEK_END) - in.ConsumeIntegralInRange(1, 40));

    CWriterArray writers;
    for (const Stream& stream : kStreams) {
        writers.push_back(MakeStreamWriter(folder().path(), stream.station, stream.channel, stream.location, 40));
        std::remove(folder().file(writers.back()->row.dfile).c_str());
    }
    ::lseek(fd, 0, SEEK_SET);
    CPacketFileReader reader;
    reader.Open(fd);
    CWexSpoolForm form;
    const DecodeOutcome outcome = DecodeSpool(reader, form, writers, in.ConsumeBool() ? 1 : 0, table, nullptr);
    const int counted = outcome.result == DecodeResult::Done ? FinishWriters(writers, table) : -1;
    ::close(fd);
    if (counted >= 0)
        checkTable(table);
    return 0;
}

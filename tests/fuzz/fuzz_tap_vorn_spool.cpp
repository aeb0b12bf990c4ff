// The Vorn tap's decoding pass over spool records as a server's packets could make
// them: any names, times, intervals, flags, counts and word sizes, and a record cut
// short at the end.  A pass that ends without an error leaves, through the run's
// files, a table of whole lines in which every row has a sample file of its own, at
// offset 0, holding exactly the row's samples; a file that was in the folder before
// the run is left as it was.
#include "tap/engine/OutputFiles.h"
#include "tap/engine/SpoolDecoder.h"
#include "tap/vorn/VornSpool.h"
#include "tap/vorn/VornWriter.h"
#include "tests/support/scratch_folder.h"
#include "util/cssio.h"
#include "util/wfdiscio.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace {

const ScratchFolder& folder()
{
    return programScratchFolder("fuzz_tap_vorn_spool");
}

constexpr double kStart = 1117024496.0; // 2005-05-25 12:34:56

struct Stream {
    const char* station;
    const char* channel;
};
// The channels the run asked for; records name these, their case variants or others.
constexpr Stream kStreams[] = {{"ABC", "BHZ"}, {"ABC", "BHN"}, {"LONGSTA", "LONGCHA"}};

// A file another table names, in the folder before the run.
constexpr const char* kOtherTablesFile = "20050525123456ABC-BHZ.w";

template <size_t N>
void fuzzName(FuzzedDataProvider& in, const char* usual, char (&out)[N])
{
    std::string name = in.ConsumeBool() ? std::string(usual) : in.ConsumeRandomLengthString(N - 1);
    if (in.ConsumeBool() && !name.empty())
        name[0] = static_cast<char>(name[0] ^ 0x20); // the other letter case
    std::memset(out, 0, N);
    std::memcpy(out, name.data(), std::min(name.size(), N - 1));
}

// One record: mostly a packet that follows the last one of its channel, sometimes any.
void spoolRecord(FuzzedDataProvider& in, int fd, std::map<int, double>& nextTime, VornPacketRecord& r)
{
    const int stream = in.ConsumeIntegralInRange(0, 2);
    fuzzName(in, kStreams[stream].station, r.sta);
    fuzzName(in, kStreams[stream].channel, r.chan);
    fuzzName(in, "demo", r.instype);
    r.sint = in.ConsumeBool() ? 0.01f : in.ConsumeFloatingPoint<float>();
    r.calib = in.ConsumeFloatingPoint<float>();
    r.calper = in.ConsumeFloatingPoint<float>();
    r.nsamp = in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 300) : in.ConsumeIntegral<int32_t>();
    const auto next = nextTime.try_emplace(stream, kStart).first;
    r.tofs = in.ConsumeBool() ? next->second + (in.ConsumeBool() ? 0.0 : in.ConsumeFloatingPoint<double>())
                              : in.ConsumeFloatingPoint<double>();
    r.tlast = r.tofs + (static_cast<double>(r.nsamp) - 1) * static_cast<double>(r.sint);
    next->second = r.tlast + r.sint;
    r.flag = in.ConsumeBool() ? 0 : in.ConsumeIntegral<int32_t>();
    r.wrdsiz = in.ConsumeBool() ? 4 : in.ConsumeIntegralInRange(0, 6);
    const int32_t held = std::clamp<int32_t>(r.nsamp, 0, kVornSpoolMaxSamples);
    for (int32_t i = 0; i < held; ++i)
        r.area[i] = in.ConsumeIntegral<int32_t>();
    r.samples = r.area;
    if (WriteVornRecord(fd, r) == kVornSpoolSamples) {
        // A count the writer refuses is spooled by hand, as a corrupt file would hold it.
        r.nsamp = in.ConsumeIntegral<int32_t>();
        unsigned char head[kVornSpoolHeadBytes] = {};
        std::memcpy(head + 80, &r.nsamp, 4);
        if (::write(fd, head, sizeof head) != static_cast<ssize_t>(sizeof head))
            std::abort();
    }
}

void checkTable(const std::string& table)
{
    const std::string text = fileContents(table);
    if (text.size() % WFDISC_LINE_BYTES != 0)
        std::abort();
    std::set<std::string> files;
    for (size_t at = 0; at < text.size(); at += WFDISC_LINE_BYTES) {
        WfdiscRow row = WFDISC_NULL_ROW;
        ParseWfdiscRow(std::string_view(text).substr(at, WFDISC_LINE_BYTES), row);
        const int size = cssioWordSize(row.datatype);
        if ((size != 2 && size != 4) || row.nsamp <= 0 || row.foff != 0 || !files.insert(row.dfile).second ||
            std::string(row.dfile) == kOtherTablesFile)
            std::abort();
        if (fileSize(folder().file(row.dfile)) != static_cast<int64_t>(size) * row.nsamp)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    for (const auto& entry : std::filesystem::directory_iterator(folder().path()))
        std::filesystem::remove(entry.path());
    writeFileContents(folder().file(kOtherTablesFile), "another table's");
    const std::string spool = folder().file("spool");
    const std::string table = folder().file("out.wfdisc");
    const int fd = ::open(spool.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        std::abort();
    auto record = std::make_unique<VornPacketRecord>();
    std::map<int, double> nextTime;
    const int records = in.ConsumeIntegralInRange(0, 32);
    for (int i = 0; i < records && in.remaining_bytes() > 0; ++i)
        spoolRecord(in, fd, nextTime, *record);
    if (in.ConsumeBool()) // a record cut short at the end of the file
        ::ftruncate(fd, ::lseek(fd, 0, SEEK_END) - in.ConsumeIntegralInRange(1, 40));

    const int timeFormat = in.ConsumeIntegralInRange(0, 2);
    auto names = std::make_shared<CVornSampleNames>();
    CWriterArray writers;
    OutputFiles files(table);
    for (const Stream& stream : kStreams) {
        writers.push_back(std::make_unique<CVornWfdiscWriter>(folder().path(), stream.station, stream.channel,
                                                              timeFormat, names));
        writers.back()->UseOutputFiles(&files);
    }
    ::lseek(fd, 0, SEEK_SET);
    CPacketFileReader reader;
    reader.Open(fd);
    CVornSpoolForm form;
    const DecodeOutcome outcome =
        DecodeSpool(reader, form, writers, in.ConsumeBool() ? 1 : 0, files.StagedTablePath(), nullptr);
    const bool written = outcome.result == DecodeResult::Done && FinishWriters(writers, files.StagedTablePath()) >= 0;
    for (auto& writer : writers) {
        writer->CloseDataFile();
        writer->UseOutputFiles(nullptr);
    }
    ::close(fd);
    if (written && files.Commit())
        checkTable(table);
    else
        files.Discard();
    if (fileContents(folder().file(kOtherTablesFile)) != "another table's")
        std::abort();
    return 0;
}

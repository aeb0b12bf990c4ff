// Sample files named and placed by table values that come from users: any foff,
// nsamp, datatype, samprate, dir and dfile.  Reading a segment and collecting a
// trace's runs must stay inside the file's bytes, and every sample read must be the
// file's own at its place.
#include "tests/support/scratch_folder.h"
#include "util/wfdiscio.h"
#include "viewer/model/Trace.h"
#include "viewer/model/TraceRuns.h"
#include "viewer/model/WfdiscSegment.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The table's folder, with a folder "sub" in it, current while one input runs (the
// viewer makes the table's folder current); the folder the run started in comes
// back after each input, where libFuzzer finds its corpus by relative paths.
class InTableFolder {
public:
    InTableFolder()
        : m_start(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        static const std::string folder = [] {
            const std::string path = programScratchFolder("fuzz_sample_file").path();
            std::filesystem::create_directory(path + "/sub");
            return path;
        }();
        if (m_start < 0 || ::chdir(folder.c_str()) != 0)
            std::abort();
    }
    ~InTableFolder()
    {
        if (::fchdir(m_start) != 0)
            std::abort();
        ::close(m_start);
    }
    InTableFolder(const InTableFolder&) = delete;
    InTableFolder& operator=(const InTableFolder&) = delete;

private:
    int m_start;
};

// Directories and names as tables write them, with blanks where readers strip them;
// the file names never leave the table's folder.
constexpr const char* kDirs[] = {".", "", " . ", "sub", " s u b", "sub/"};
constexpr const char* kNames[] = {"a.w", "b c.w", "sub.w"};
constexpr const char* kDatatypes[] = {"i2", "i4", "s2", "s4", "f4", "I2", "-"};

WfdiscRow fuzzRow(FuzzedDataProvider& in)
{
    WfdiscRow row = WFDISC_NULL_ROW;
    std::snprintf(row.dir, sizeof row.dir, "%s", kDirs[in.ConsumeIntegralInRange<size_t>(0, std::size(kDirs) - 1)]);
    std::snprintf(row.dfile, sizeof row.dfile, "%s", kNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)]);
    std::snprintf(row.datatype, sizeof row.datatype, "%s",
                  kDatatypes[in.ConsumeIntegralInRange<size_t>(0, std::size(kDatatypes) - 1)]);
    row.foff = in.ConsumeBool() ? in.ConsumeIntegralInRange<int64_t>(-8, 64) : in.ConsumeIntegral<int64_t>();
    row.nsamp = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-2, 400) : in.ConsumeIntegral<int32_t>();
    row.samprate = in.ConsumeBool() ? 20.0f : in.ConsumeFloatingPoint<float>();
    row.time = in.ConsumeBool() ? 1000.0 : in.ConsumeFloatingPoint<double>();
    return row;
}

// The sample a datatype stores at byte offset `at` of the file's bytes.
int32_t storedSample(const std::string& bytes, int64_t at, int size, bool bigEndian)
{
    uint32_t value = 0;
    for (int b = 0; b < size; ++b) {
        const uint32_t byte = static_cast<unsigned char>(bytes[static_cast<size_t>(at + b)]);
        value |= byte << (8 * (bigEndian ? size - 1 - b : b));
    }
    return size == 2 ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
}

// Reads the segment in chunks, as the pictures walk it, and checks each sample.
void walkSegment(CWfdiscSegment& segment, const std::string& bytes, FuzzedDataProvider& in)
{
    const WfdiscRow& row = segment.row();
    const int size = row.datatype[1] == '2' ? 2 : 4;
    const bool bigEndian = row.datatype[0] == 's';
    segment.OpenDataFile();
    int32_t first = in.ConsumeIntegralInRange<int32_t>(-2, 500);
    for (int chunk = 0; chunk < 4; ++chunk) {
        const int n = segment.ReadSamples(first, in.ConsumeIntegralInRange<int32_t>(-1, 300));
        if (n <= 0)
            break;
        for (int i = 0; i < n; ++i) {
            const int64_t at = row.foff + static_cast<int64_t>(size) * (first + i);
            if (at < 0 || at + size > static_cast<int64_t>(bytes.size()) ||
                segment.samples()[i] != storedSample(bytes, at, size, bigEndian))
                std::abort();
        }
        first += n;
    }
    segment.CloseDataFile();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const InTableFolder inTableFolder;
    FuzzedDataProvider in(data, size);
    const std::string bytes = in.ConsumeRandomLengthString(2048);
    for (const char* name : kNames) {
        writeFileContents(name, bytes);
        writeFileContents(std::string("sub/") + name, bytes);
    }

    CTrace trace("STA", "BHZ", in.ConsumeBool() ? 20.0 : in.ConsumeFloatingPoint<double>());
    const int segments = in.ConsumeIntegralInRange(1, 4);
    for (int k = 0; k < segments; ++k) {
        const WfdiscRow row = fuzzRow(in);
        CWfdiscSegment segment(row);
        const bool known = std::strlen(row.datatype) == 2 && std::strchr("is", row.datatype[0]) &&
                           std::strchr("24", row.datatype[1]);
        if (known)
            walkSegment(segment, bytes, in);
        else if (segment.ReadSamples(0, 0) != -1)
            std::abort();
        trace.AddSegment(row);
    }

    SampleWalk walk;
    walk.windowStart = in.ConsumeBool() ? 1000.0 : in.ConsumeFloatingPoint<double>();
    walk.windowEnd = walk.windowStart + (in.ConsumeBool() ? 10.0 : in.ConsumeFloatingPoint<double>());
    walk.invert = in.ConsumeBool();
    walk.filterIndex = in.ConsumeIntegralInRange(-1, 11);
    const ColumnMap column{walk.windowStart, in.ConsumeFloatingPoint<double>(), 1, 100};
    SampleRuns runs;
    runs.Collect(trace, walk, column, in.ConsumeBool() ? SampleRuns::kNoGap : in.ConsumeFloatingPoint<double>());
    runs.Extremes();
    return 0;
}

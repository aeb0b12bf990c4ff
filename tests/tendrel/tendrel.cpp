// Tendrel and Tendrel10: stand-ins for the outside demultiplexers that Dravinor runs,
// so the whole road from raw data to the viewer runs on any machine.
//
// They take the command line Dravinor builds (one argument per token):
//   Tendrel   rev=N if=PATH [outdir=DIR] [range=A,B] +swab|-swab +headers|-headers
//             [dbdir=DIR] sta=CODE
//   Tendrel10 if=PATH [outdir=DIR] [range=A,B] [+ttag] sta=CODE
// and read PATH as raw recorder data: records of a 16-byte big-endian header
//   "ORAW", start time (epoch seconds, 32 bits), channels (16 bits), samples per
//   channel (16 bits), sample rate in Hz (16 bits), 16 bits reserved
// followed by the samples as big-endian 16-bit integers, interleaved by channel.
// They demultiplex the records into one ".w" sample file per channel and a CSS 3.0
// wfdisc table "<sta>.wfdisc" in DIR (made when missing; the current folder without
// outdir=), a new wfdisc line wherever a record does not follow the one before, and
// print the line "Output file name: <path of the table>".  A PATH of the form
// "/dev/A:T:L" that names no file is the tape drive at adapter A, target T and LUN L:
// its non-rewinding device found through the SCSI tree (TENDREL_SYSFS_ROOT, default
// /sys) in the device folder (TENDREL_DEV_ROOT, default /dev).
//
// TENDREL_BEHAVIOUR holds words that make a run behave as a capture test needs:
//   silent    print nothing and end at once;
//   flood     print about 100000 bytes, the "Output file name:" line last;
//   stderr    print every other line to standard error;
//   split     write the "Output file name:" line in two pieces, a moment apart;
//   linger=S  wait S seconds after the first line (still printing) before working.
#include "frontend/TapeDevices.h"
#include "util/cssio.h"
#include "util/util.h"
#include "util/wfdiscio.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

#ifdef TENDREL_ZEL
constexpr bool kZel = true;
constexpr const char* kProgram = "Tendrel10";
#else
constexpr bool kZel = false;
constexpr const char* kProgram = "Tendrel";
#endif

constexpr size_t kHeaderBytes = 16;
constexpr int kMaxChannels = 8;
constexpr const char* kChannelNames[kMaxChannels] = {"bhz", "bhn", "bhe", "hhz", "hhn", "hhe", "lhz", "lhn"};

struct Options {
    int revision = 10;
    std::string input;
    std::string outdir = ".";
    bool range = false;
    long firstRecord = 0;
    long lastRecord = 0;
    bool swab = true;
    bool headers = false;
    std::string dbdir;
    bool ttag = false;
    std::string station;
};

struct Behaviour {
    bool silent = false;
    bool flood = false;
    bool toStderr = false;
    bool split = false;
    double lingerSeconds = 0;
};

Behaviour g_behaviour;
size_t g_linesSaid = 0;
size_t g_bytesSaid = 0;

// One line of output: to standard output, or every other one to standard error.
// Unbuffered, so the two streams keep the order of the lines.
void Say(const char* format, ...)
{
    char line[8192];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    n = std::min<int>(std::max(n, 0), static_cast<int>(sizeof line) - 2);
    line[n++] = '\n';
    const int fd = g_behaviour.toStderr && g_linesSaid % 2 == 1 ? STDERR_FILENO : STDOUT_FILENO;
    ++g_linesSaid;
    g_bytesSaid += static_cast<size_t>(n);
    // A closed pipe (the front end stopped reading) is no reason to stop working.
    ssize_t ignored = write(fd, line, static_cast<size_t>(n));
    (void)ignored;
}

[[noreturn]] void Fail(int code, const char* format, const char* detail)
{
    Say(format, detail);
    std::exit(code);
}

Behaviour ReadBehaviour()
{
    Behaviour behaviour;
    const char* text = std::getenv("TENDREL_BEHAVIOUR");
    std::string words = text != nullptr ? text : "";
    for (size_t start = 0; start < words.size();) {
        size_t end = words.find_first_of(", ", start);
        if (end == std::string::npos)
            end = words.size();
        const std::string word = words.substr(start, end - start);
        if (word == "silent")
            behaviour.silent = true;
        else if (word == "flood")
            behaviour.flood = true;
        else if (word == "stderr")
            behaviour.toStderr = true;
        else if (word == "split")
            behaviour.split = true;
        else if (word.rfind("linger=", 0) == 0)
            behaviour.lingerSeconds = std::atof(word.c_str() + 7);
        start = end + 1;
    }
    return behaviour;
}

bool TakeValue(const std::string& arg, const char* key, std::string& value)
{
    const size_t n = std::strlen(key);
    if (arg.compare(0, n, key) != 0)
        return false;
    value = arg.substr(n);
    return true;
}

Options ParseArguments(int argc, char** argv)
{
    Options options;
    bool revisionGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (!kZel && TakeValue(arg, "rev=", value)) {
            options.revision = std::atoi(value.c_str());
            revisionGiven = true;
            if (options.revision < 2 || options.revision > 9)
                Fail(2, "unknown format revision %s", value.c_str());
        } else if (TakeValue(arg, "if=", value)) {
            options.input = value;
        } else if (TakeValue(arg, "outdir=", value)) {
            options.outdir = value;
        } else if (TakeValue(arg, "range=", value)) {
            options.range = std::sscanf(value.c_str(), "%ld,%ld", &options.firstRecord, &options.lastRecord) == 2;
            if (!options.range || options.firstRecord < 1 || options.lastRecord < options.firstRecord)
                Fail(2, "bad record range %s", value.c_str());
        } else if (!kZel && (arg == "+swab" || arg == "-swab")) {
            options.swab = arg[0] == '+';
        } else if (!kZel && (arg == "+headers" || arg == "-headers")) {
            options.headers = arg[0] == '+';
        } else if (!kZel && TakeValue(arg, "dbdir=", value)) {
            options.dbdir = value;
        } else if (kZel && arg == "+ttag") {
            options.ttag = true;
        } else if (TakeValue(arg, "sta=", value)) {
            options.station = value;
        } else {
            Fail(2, "unknown argument \"%s\"", arg.c_str());
        }
    }
    if (!kZel && !revisionGiven)
        Fail(2, "%s", "no format revision (rev=)");
    if (options.input.empty())
        Fail(2, "%s", "no input (if=)");
    if (options.station.empty())
        Fail(2, "%s", "no station (sta=)");
    return options;
}

// The non-rewinding device of the tape drive a "/dev/A:T:L" text names; "" when none.
std::string TapeDevicePath(const std::string& text)
{
    int adapter = 0, target = 0, lun = 0, consumed = 0;
    if (std::sscanf(text.c_str(), "/dev/%d:%d:%d%n", &adapter, &target, &lun, &consumed) != 3 ||
        text[static_cast<size_t>(consumed)] != '\0')
        return std::string();
    const char* sys = std::getenv("TENDREL_SYSFS_ROOT");
    const char* dev = std::getenv("TENDREL_DEV_ROOT");
    for (const ScsiDevice& drive : ScanTapeDevices(sys != nullptr ? sys : "/sys")) {
        if (drive.adapter != adapter || drive.target != target || drive.lun != lun)
            continue;
        DIR* dir = opendir((drive.folder + "/scsi_tape").c_str());
        if (dir == nullptr)
            continue;
        std::string name;
        while (const dirent* entry = readdir(dir)) {
            // "nst0": non-rewinding, without a mode letter.
            const char* n = entry->d_name;
            if (std::strncmp(n, "nst", 3) == 0 && n[3] != '\0' && std::strspn(n + 3, "0123456789") == std::strlen(n + 3))
                name = n;
        }
        closedir(dir);
        if (!name.empty())
            return std::string(dev != nullptr ? dev : "/dev") + "/" + name;
    }
    return std::string();
}

// The folder and those above it, made where missing; false when it is no folder then.
bool MakeFolders(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

std::string AbsolutePath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

std::string TimeText(double t)
{
    char text[UTIL_DTTOSTR_BUFLEN];
    return utilDttostr(t, 0, text);
}

// One channel's sample file and the wfdisc line it is filling.
struct Channel {
    FILE* file = nullptr;
    std::string dfile;
    WfdiscRow row{};
    bool open = false;
    long long bytes = 0;
};

class Demultiplexer {
public:
    explicit Demultiplexer(const Options& options) : m_options(options) {}

    void Run(FILE* input)
    {
        const std::string folder = AbsolutePath(m_options.outdir);
        m_folder = folder;
        m_table = folder + "/" + m_options.station + ".wfdisc";
        std::FILE* headers = nullptr;
        if (m_options.headers)
            headers = OpenOutput(m_options.station + ".headers", "w");
        std::vector<unsigned char> header(kHeaderBytes);
        std::vector<unsigned char> samples;
        long number = 0;
        for (;;) {
            const size_t got = std::fread(header.data(), 1, kHeaderBytes, input);
            if (got == 0)
                break;
            ++number;
            if (got < kHeaderBytes || std::memcmp(header.data(), "ORAW", 4) != 0) {
                Say("record %ld: not a raw record, the rest of the input is passed by", number);
                break;
            }
            uint32_t seconds = 0;
            uint16_t channels = 0, count = 0, rate = 0;
            utilUnpackUINT32(&header[4], &seconds);
            utilUnpackUINT16(&header[8], &channels);
            utilUnpackUINT16(&header[10], &count);
            utilUnpackUINT16(&header[12], &rate);
            const double time = seconds;
            if (channels < 1 || channels > kMaxChannels || rate < 1) {
                Say("record %ld: %d channels at %d Hz cannot be demultiplexed", number, channels, rate);
                break;
            }
            samples.resize(static_cast<size_t>(channels) * static_cast<size_t>(count) * 2);
            if (std::fread(samples.data(), 1, samples.size(), input) != samples.size()) {
                Say("record %ld: the input ends inside it", number);
                break;
            }
            if (m_options.range && (number < m_options.firstRecord || number > m_options.lastRecord))
                continue;
            Say("record %ld: %s, %d channels of %d samples at %d Hz", number, TimeText(time).c_str(), channels, count,
                rate);
            if (m_options.ttag)
                Say("time tag %ld: %s", number, TimeText(time).c_str());
            if (headers != nullptr)
                std::fprintf(headers, "record %ld time %.0f channels %d samples %d rate %d\n", number, time, channels,
                             count, rate);
            for (int c = 0; c < channels; ++c)
                Append(c, time, rate, samples.data(), channels, count);
            ++m_records;
        }
        if (headers != nullptr)
            std::fclose(headers);
        Finish();
    }

    long Records() const { return m_records; }
    int Segments() const { return m_segments; }
    const std::string& Table() const { return m_table; }

private:
    FILE* OpenOutput(const std::string& name, const char* mode)
    {
        FILE* file = std::fopen((m_folder + "/" + name).c_str(), mode);
        if (file == nullptr)
            Fail(1, "cannot write %s", (m_folder + "/" + name).c_str());
        return file;
    }

    // The samples of channel c of one record, in the byte order the switches ask for.
    void Append(int c, double time, int rate, const unsigned char* samples, int channels, int count)
    {
        Channel& channel = m_channels[c];
        if (channel.file == nullptr) {
            channel.dfile = m_options.station + "." + kChannelNames[c] + ".w";
            channel.file = OpenOutput(channel.dfile, "wb");
        }
        const double expected = channel.open ? channel.row.time + channel.row.nsamp / double(channel.row.samprate) : 0;
        if (channel.open && (static_cast<float>(rate) != channel.row.samprate || std::fabs(time - expected) > 0.5 / rate))
            CloseRow(channel);
        if (!channel.open)
            OpenRow(channel, c, time, rate);
        const bool bigEndian = !kZel && !m_options.swab;
        for (int i = 0; i < count; ++i) {
            const unsigned char* s = samples + (static_cast<size_t>(i) * channels + c) * 2;
            const unsigned char bytes[2] = {bigEndian ? s[0] : s[1], bigEndian ? s[1] : s[0]};
            std::fwrite(bytes, 1, 2, channel.file);
        }
        channel.row.nsamp += count;
        channel.bytes += 2LL * count;
    }

    void OpenRow(Channel& channel, int c, double time, int rate)
    {
        const bool bigEndian = !kZel && !m_options.swab;
        channel.row = WFDISC_NULL_ROW;
        std::snprintf(channel.row.sta, sizeof channel.row.sta, "%s", m_options.station.c_str());
        std::snprintf(channel.row.chan, sizeof channel.row.chan, "%s", kChannelNames[c]);
        channel.row.time = time;
        channel.row.wfid = ++m_wfid;
        int year, doy, hour, minute, second, msec;
        utilSplitTime(time, &year, &doy, &hour, &minute, &second, &msec);
        channel.row.jdate = year * 1000 + doy;
        channel.row.nsamp = 0;
        channel.row.samprate = static_cast<float>(rate);
        channel.row.calib = 1.0f;
        channel.row.calper = 1.0f;
        std::snprintf(channel.row.datatype, sizeof channel.row.datatype, "%s",
                      cssioDatatype(2, bigEndian ? CSSIO_BIG_ENDIAN : CSSIO_LITTLE_ENDIAN, 1));
        std::snprintf(channel.row.dir, sizeof channel.row.dir, "%s", ".");
        std::snprintf(channel.row.dfile, sizeof channel.row.dfile, "%s", channel.dfile.c_str());
        channel.row.foff = channel.bytes;
        channel.open = true;
    }

    void CloseRow(Channel& channel)
    {
        if (!channel.open || channel.row.nsamp == 0)
            return;
        channel.row.endtime = channel.row.time + (channel.row.nsamp - 1) / double(channel.row.samprate);
        char line[WFDISC_LINE_BYTES + 1];
        if (wfdiscFormatLine(&channel.row, line, sizeof line) < 0)
            Fail(1, "cannot format a wfdisc line for %s", channel.row.chan);
        m_lines += line;
        ++m_segments;
        channel.open = false;
    }

    void Finish()
    {
        for (Channel& channel : m_channels) {
            CloseRow(channel);
            if (channel.file != nullptr && std::fclose(channel.file) != 0)
                Fail(1, "cannot write %s", channel.dfile.c_str());
        }
        FILE* table = OpenOutput(m_options.station + ".wfdisc", "wb");
        const bool written = std::fwrite(m_lines.data(), 1, m_lines.size(), table) == m_lines.size();
        if (std::fclose(table) != 0 || !written)
            Fail(1, "cannot write %s", m_table.c_str());
    }

    const Options& m_options;
    std::string m_folder;
    std::string m_table;
    Channel m_channels[kMaxChannels];
    std::string m_lines;
    long m_records = 0;
    int m_segments = 0;
    int m_wfid = 0;
};

void Linger()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(g_behaviour.lingerSeconds);
    while (std::chrono::steady_clock::now() < end) {
        Say("still working");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void SayOutputFileName(const std::string& table)
{
    if (g_behaviour.flood) {
        const size_t room = 100000 - std::min<size_t>(100000, table.size() + 20);
        while (g_bytesSaid + 60 < room)
            Say("%-58.58s", "filler: the stand-in demultiplexer talks at length");
    }
    if (g_behaviour.split) {
        // A label cut in two: the reader must find it across its reads.
        std::fflush(stdout);
        ssize_t ignored = write(STDOUT_FILENO, "Output fi", 9);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string rest = "le name: " + table + "\n";
        ignored = write(STDOUT_FILENO, rest.data(), rest.size());
        (void)ignored;
        return;
    }
    Say("Output file name: %s", table.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    g_behaviour = ReadBehaviour();
    if (g_behaviour.silent)
        return 0;
    const Options options = ParseArguments(argc, argv);
    if (kZel)
        Say("%s (stand-in), ZEL format, station %s", kProgram, options.station.c_str());
    else
        Say("%s (stand-in), format revision %d, station %s", kProgram, options.revision, options.station.c_str());
    Linger();

    std::string input = options.input;
    struct stat st {};
    if (stat(input.c_str(), &st) != 0) {
        const std::string tape = TapeDevicePath(input);
        if (!tape.empty())
            input = tape;
    }
    Say("input: %s", input.c_str());
    if (!options.dbdir.empty() && (stat(options.dbdir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        Say("warning: database directory %s not found", options.dbdir.c_str());
    FILE* in = std::fopen(input.c_str(), "rb");
    if (in == nullptr)
        Fail(1, "cannot open the input %s", input.c_str());
    if (!MakeFolders(options.outdir))
        Fail(1, "cannot make the output directory %s", options.outdir.c_str());

    Demultiplexer demux(options);
    demux.Run(in);
    std::fclose(in);
    Say("%ld records demultiplexed into %d segments", demux.Records(), demux.Segments());
    SayOutputFileName(demux.Table());
    return 0;
}

#include "tap/vorn/VornWriter.h"

#include "tap/engine/FileIo.h"
#include "util/util.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSecondsLayout = 6;      // 20050525123456
constexpr int kMillisecondsLayout = 3; // 2005145123456.789
constexpr int kLoadDateLayout = 0;

template <std::size_t N>
void SetText(char (&field)[N], std::string_view text)
{
    std::snprintf(field, N, "%.*s", static_cast<int>(text.size()), text.data());
}

} // namespace

std::string SampleFileName(double time, std::string_view station, std::string_view channel, int timeFormat,
                           bool withMilliseconds)
{
    char text[UTIL_DTTOSTR_BUFLEN];
    std::string name = utilDttostr(time, timeFormat == 0 ? kSecondsLayout : kMillisecondsLayout, text);
    if (withMilliseconds && timeFormat == 0) {
        int year, doy, hour, minute, second, msec;
        utilSplitTime(time, &year, &doy, &hour, &minute, &second, &msec);
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03d", msec);
        name += fraction;
    }
    name.append(station).append("-").append(channel).append(".w");
    return name;
}

bool FillWfdiscRow(WfdiscRow& row, const SpoolPacket& record, const char* datatype, int timeFormat)
{
    row = WFDISC_NULL_ROW;
    SetText(row.sta, record.station);
    SetText(row.chan, record.channel);
    SetText(row.instype, record.instype);
    row.time = record.firstTime;
    row.endtime = record.lastTime;
    row.nsamp = record.sampleCount;
    row.samprate = static_cast<float>(1.0 / record.interval);
    row.calib = record.calib;
    row.calper = record.calper;
    SetText(row.datatype, datatype);
    SetText(row.dir, ".");
    row.foff = 0;

    int year, doy, hour, minute, second, msec;
    utilSplitTime(row.time, &year, &doy, &hour, &minute, &second, &msec);
    row.jdate = year * 1000 + doy;

    char now[UTIL_DTTOSTR_BUFLEN];
    SetText(row.lddate, utilDttostr(static_cast<double>(std::time(nullptr)), kLoadDateLayout, now));

    const std::string dfile = SampleFileName(row.time, record.station, record.channel, timeFormat);
    if (dfile.size() > kDfileRoom)
        return false;
    SetText(row.dfile, dfile);
    return true;
}

std::string CVornSampleNames::Choose(const std::string& plain, const std::string& withMilliseconds)
{
    std::string name = plain;
    if (m_taken.count(name) != 0)
        name = withMilliseconds;
    const std::string stem = withMilliseconds.substr(0, withMilliseconds.size() - 2); // without ".w"
    for (int counter = 1; m_taken.count(name) != 0; ++counter)
        name = stem + "." + std::to_string(counter) + ".w";
    m_taken.insert(name);
    return name;
}

CVornWfdiscWriter::CVornWfdiscWriter(std::string folder, const std::string& station, const std::string& channel,
                                     int timeFormat, std::shared_ptr<CVornSampleNames> names)
    : CWfdiscWriter(std::move(folder))
    , m_timeFormat(timeFormat)
    , m_names(std::move(names))
{
    this->station = station;
    this->channel = channel;
    location = NormalizeLocation({});
    SetText(row.sta, station);
    SetText(row.chan, channel);
}

bool CVornWfdiscWriter::StartRow(const SpoolPacket& packet, float rate, const char* datatype)
{
    if (!FillWfdiscRow(row, packet, datatype, m_timeFormat))
        return false;
    // The append that follows counts the samples and sets the end.
    row.nsamp = 0;
    row.samprate = rate;
    const std::string name =
        m_names->Choose(row.dfile, SampleFileName(row.time, packet.station, packet.channel, m_timeFormat, true));
    if (name.size() > kDfileRoom)
        return false;
    SetText(row.dfile, name);
    ::unlink((Folder() + "/" + name).c_str());
    return true;
}

int64_t CVornWfdiscWriter::AppendPacket(const SpoolPacket& packet, const char* datatype)
{
    std::size_t bytes = 0;
    const unsigned char* data = FileBytes(packet.samples, packet.sampleCount, datatype, &bytes);
    if (data == nullptr || row.dfile[0] == '-')
        return -1;
    const int fd = ::open((Folder() + "/" + row.dfile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    const bool written = WriteAll(fd, data, bytes);
    if (::close(fd) != 0 || !written)
        return -1;
    row.nsamp += packet.sampleCount;
    row.endtime = packet.lastTime;
    return static_cast<int64_t>(bytes);
}

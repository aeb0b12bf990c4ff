/*
 * Builds the wfdisc rows and sample file names of a Vorn retrieval. SampleFileName composes a name
 * from the row's start time, station and channel, and SampleFileNameRoom measures its fixed part
 * so requests can be refused early. FillWfdiscRow sets a row from a spooled packet. Each
 * CVornWfdiscWriter uses that at StartRow and then picks between the plain and the millisecond
 * name through the CVornSampleNames its run shares. AppendPacket then extends the row packet by
 * packet.
 */
#include "tap/vorn/VornWriter.h"

#include "util/util.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr int kSecondsLayout = 6;      // 20050525123456
constexpr int kMillisecondsLayout = 3; // 2005145123456.789
constexpr int kLoadDateLayout = 0;

// Copies at most N-1 characters and terminates, so longer text is cut to the column; the precision
// lets an unterminated string_view be used.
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
    // Only layout 6 gets the fraction added, as layout 3 already carries milliseconds.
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

std::size_t SampleFileNameRoom(double time, int timeFormat)
{
    // Empty names leave just the time text, "-", ".w" and the counter's room; when that alone
    // exceeds kDfileRoom the room is 0, and any station and channel pair is refused.
    const std::size_t fixed = SampleFileName(time, "", "", timeFormat).size() + kSampleFileCounterRoom;
    return fixed < kDfileRoom ? kDfileRoom - fixed : 0;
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
    // For example, day 145 of 2005 gives 2005145.
    row.jdate = year * 1000 + doy;

    char now[UTIL_DTTOSTR_BUFLEN];
    SetText(row.lddate, utilDttostr(static_cast<double>(std::time(nullptr)), kLoadDateLayout, now));

    const std::string dfile = SampleFileName(row.time, record.station, record.channel, timeFormat);
    // Checked here because SetText would silently cut the name.
    if (dfile.size() > kDfileRoom)
        return false;
    SetText(row.dfile, dfile);
    return true;
}

std::string CVornSampleNames::Wanted(const std::string& plain, const std::string& withMilliseconds)
{
    // insert reports true only for the first asker, so every later row asking for the same plain
    // name gets the millisecond form.
    return m_asked.insert(plain).second ? plain : withMilliseconds;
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
    // Closed before FillWfdiscRow overwrites the previous row's dfile.
    CloseDataFile();
    if (!FillWfdiscRow(row, packet, datatype, m_timeFormat))
        return false;
    // The append that follows counts the samples and sets the end.
    row.nsamp = 0;
    row.samprate = rate;
    const std::string plain = row.dfile;
    std::string wanted =
        m_names->Wanted(plain, SampleFileName(row.time, packet.station, packet.channel, m_timeFormat, true));
    // Where milliseconds leave no room for a counter, the run's files count instead.
    if (wanted.size() + kSampleFileCounterRoom > kDfileRoom)
        wanted = plain;
    SetText(row.dfile, wanted);
    return true;
}

int64_t CVornWfdiscWriter::AppendPacket(const SpoolPacket& packet, const char* datatype)
{
    const int64_t bytes = AppendSamples(packet.samples, packet.sampleCount, datatype);
    // A failed append leaves endtime at the last packet written.
    if (bytes >= 0)
        row.endtime = packet.lastTime;
    return bytes;
}

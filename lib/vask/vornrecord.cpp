#include "vask/vornrecord.h"

#include <cstring>

namespace {

// An 8-character field: the name NUL-padded, without a terminator when it fills it.
void copyName(char (&out)[VASK_NAMELEN], const char* name)
{
    std::memset(out, 0, VASK_NAMELEN);
    std::memcpy(out, name, strnlen(name, VASK_NAMELEN));
}

// The packet's samples, already in host order, as 32-bit integers: the data area is
// copied rather than read through another type.
void takeSamples(const VaskPacket* packet, int32_t wrdsiz, VornPacketRecord* record)
{
    const int32_t n = record->nsamp;
    if (wrdsiz == 4) {
        std::memcpy(record->samples, packet->data, static_cast<std::size_t>(n) * 4);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        int16_t sample;
        std::memcpy(&sample, packet->data + 2 * i, 2);
        record->samples[i] = sample;
    }
}

}  // namespace

int MakeVornRecord(const VaskConfig* config, const VaskPacket* packet, VornPacketRecord* record)
{
    if (packet->format != VASK_GEN1)
        return -1;
    const VaskGen1Header& gen1 = packet->gen1;
    if (gen1.sta < 0 || gen1.sta >= config->nsta || gen1.sta >= VASK_MAXSTA)
        return -1;
    const VaskStaCnf& sta = config->sta[gen1.sta];
    if (gen1.chn < 0 || gen1.chn >= sta.nchn || gen1.chn >= VASK_MAXCHN)
        return -1;
    const VaskChnCnf& chn = sta.chn[gen1.chn];
    if (chn.wrdsiz != 2 && chn.wrdsiz != 4)
        return -1;
    // The decoder leaves nsamp samples of the word size in the data area; never
    // more than the record holds or than the area carries.
    if (gen1.nsamp < 0 || gen1.nsamp > VORN_RECORD_MAXSAMP ||
        static_cast<int64_t>(gen1.nsamp) * chn.wrdsiz > static_cast<int64_t>(sizeof packet->data))
        return -1;

    copyName(record->sta, sta.name);
    record->lat = sta.lat;
    record->lon = sta.lon;
    record->elev = sta.elev;
    record->depth = sta.depth;
    copyName(record->chan, chn.name);
    copyName(record->instype, chn.instype);
    record->sint = chn.sint;
    record->calib = chn.calib;
    record->calper = chn.calper;
    record->vang = chn.vang;
    record->hang = chn.hang;
    record->tofs = gen1.tofs;
    record->flag = gen1.flag;
    record->nsamp = gen1.nsamp;
    // Double precision from the interval as decoded: a day-long row must not drift.
    record->tlast = gen1.tofs + static_cast<double>(gen1.nsamp - 1) * static_cast<double>(chn.sint);
    record->wrdsiz = chn.wrdsiz;
    takeSamples(packet, chn.wrdsiz, record);
    return 0;
}

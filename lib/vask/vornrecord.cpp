/*
 * Turns a decoded gen1 packet into a VornPacketRecord using the station and channel of the
 * connection's configuration. Every check runs before the first write, so a rejected packet leaves
 * the record untouched. 4-byte samples stay in the packet and are pointed to; 2-byte samples are
 * widened into the record's own area.
 */
#include "vask/vornrecord.h"

#include <cstring>

namespace {

void copyName(char (&to)[VASK_NAMELEN + 1], const char (&from)[VASK_NAMELEN + 1])
{
    std::memcpy(to, from, VASK_NAMELEN);
    to[VASK_NAMELEN] = '\0';
}

}  // namespace

int MakeVornRecord(const VaskConfig* config, const VaskPacket* packet, VornPacketRecord* record)
{
    if (packet->format != VASK_GEN1)
        return -1;
    const VaskGen1Header& h = packet->gen1;
    if (h.sta < 0 || h.sta >= config->nsta || h.sta >= VASK_MAXSTA)
        return -1;
    const VaskStaCnf& sta = config->sta[h.sta];
    if (h.chn < 0 || h.chn >= sta.nchn || h.chn >= VASK_MAXCHN)
        return -1;
    const VaskChnCnf& chn = sta.chn[h.chn];
    const int32_t wrdsiz = chn.wrdsiz;
    if (wrdsiz != 2 && wrdsiz != 4)
        return -1;
    // nbyte at most VASK_DATA_AREA keeps 2-byte samples within VORN_RECORD_AREA; for example,
    // nbyte 10 with wrdsiz 4 allows at most 2 samples.
    if (h.comp != 0 || h.nsamp < 0 || h.nbyte < 0 || h.nbyte > VASK_DATA_AREA || h.nsamp > h.nbyte / wrdsiz)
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
    record->tofs = h.tofs;
    // With tofs 100, nsamp 3 and sint 0.5, tlast is 101; nsamp 0 gives tofs minus sint.
    record->tlast = h.tofs + (h.nsamp - 1) * static_cast<double>(chn.sint);
    record->flag = h.flag;
    record->nsamp = h.nsamp;
    record->wrdsiz = wrdsiz;
    if (wrdsiz == 4) {
        // The data area is aligned for 8 bytes and holds the samples in host order.
        record->samples = reinterpret_cast<const int32_t*>(packet->data);
        return 0;
    }
    for (int32_t i = 0; i < h.nsamp; ++i) {
        int16_t sample;
        // memcpy reads the sample without treating the byte area as int16_t.
        std::memcpy(&sample, packet->data + 2 * i, sizeof sample);
        record->area[i] = sample;
    }
    record->samples = record->area;
    return 0;
}

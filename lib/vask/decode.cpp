// Configuration and waveform decoding, and the preparation of samples.
#include "vask/state.h"
#include "vask/wire.h"

#include <cerrno>
#include <cstring>

#include "ovu/ovu.h"
#include "util/util.h"

namespace {

// The message ended before its contents did.
int shortBody(const char* fn, const char* what)
{
    vaskLog(UTIL_LOG_ERROR, "%s: message shorter than its %s", fn, what);
    return vaskFail(VASK_EDATA);
}

// A value scaled on the wire by a power of ten.
float scaled(int32_t value, double factor)
{
    // Divides in double before narrowing to float, e.g. a wire value of 1500000 with factor
    // 1000000.0 gives 1.5.
    return static_cast<float>(value / factor);
}

void logStation(const VaskStaCnf* sta)
{
    const char* fn = "vask_DecodeStaCnf";
    vaskLog(UTIL_LOG_DETAIL, "%s: name = %s", fn, sta->name);
    vaskLog(UTIL_LOG_DETAIL, "%s: lat = %.3f", fn, sta->lat);
    vaskLog(UTIL_LOG_DETAIL, "%s: lon = %.3f", fn, sta->lon);
    vaskLog(UTIL_LOG_DETAIL, "%s: elev = %.3f", fn, sta->elev);
    vaskLog(UTIL_LOG_DETAIL, "%s: depth = %.3f", fn, sta->depth);
}

void logChannel(const VaskChnCnf* chn, int32_t factor)
{
    const char* fn = "vask_DecodeChnCnf";
    vaskLog(UTIL_LOG_DETAIL, "%s: name = %s", fn, chn->name);
    vaskLog(UTIL_LOG_DETAIL, "%s: instype = %s", fn, chn->instype);
    vaskLog(UTIL_LOG_DETAIL, "%s: wrdsiz = %d", fn, chn->wrdsiz);
    vaskLog(UTIL_LOG_DETAIL, "%s: order = 0x%08x", fn, chn->order);
    vaskLog(UTIL_LOG_DETAIL, "%s: sint = %.3f", fn, chn->sint);
    vaskLog(UTIL_LOG_DETAIL, "%s: factor = %ld", fn, static_cast<long>(factor));
    vaskLog(UTIL_LOG_DETAIL, "%s: calib = %.3f", fn, chn->calib);
    vaskLog(UTIL_LOG_DETAIL, "%s: calper = %.3f", fn, chn->calper);
    vaskLog(UTIL_LOG_DETAIL, "%s: vang = %.3f", fn, chn->vang);
    vaskLog(UTIL_LOG_DETAIL, "%s: hang = %.3f", fn, chn->hang);
    vaskLog(UTIL_LOG_DETAIL, "%s: beg = %s", fn, util_dttostr(chn->beg, 0));
    vaskLog(UTIL_LOG_DETAIL, "%s: end = %s", fn, util_dttostr(chn->end, 0));
    vaskLog(UTIL_LOG_DETAIL, "%s: type = %hd", fn, static_cast<short>(chn->type));
    vaskLog(UTIL_LOG_DETAIL, "%s: hlen = %hd", fn, static_cast<short>(chn->hlen));
    vaskLog(UTIL_LOG_DETAIL, "%s: dlen = %hd", fn, static_cast<short>(chn->dlen));
    vaskLog(UTIL_LOG_DETAIL, "%s: nrec = %ld", fn, static_cast<long>(chn->nrec));
    vaskLog(UTIL_LOG_DETAIL, "%s: nhide = %ld", fn, static_cast<long>(chn->nhide));
    vaskLog(UTIL_LOG_DETAIL, "%s: latency = %ld", fn, static_cast<long>(chn->latency));
}

// Each bit of formats marks one known code, bit n for code n, so formats 0x5 knows codes 0 and 2
// only. Codes outside 0..31 are never known, which also keeps the shift in range.
bool formatKnown(uint32_t formats, int32_t format)
{
    return format >= 0 && format < 32 && (formats >> format & 1u) != 0;
}

}  // namespace

// Reads one channel from body starting at *pos. The record is zeroed first, so the six fields that
// only format 2 carries stay 0 for other formats. A single r.ok() check after the last field
// covers all the reads. *pos moves past the channel only on success, so after a short body it
// still points at the channel's start.
int vask_DecodeChnCnf(int32_t format, VaskChnCnf* chn, const uint8_t* body, uint32_t length, uint32_t* pos)
{
    VaskWireReader r(body, length, *pos);
    std::memset(chn, 0, sizeof *chn);
    r.name(chn->name);
    r.name(chn->instype);
    chn->wrdsiz = r.u16();
    chn->order = r.u32();
    chn->sint = scaled(r.s32(), 1000000.0);
    const int32_t factor = r.s32();
    const int32_t numerator = r.s32();
    // calib is the ratio of the two wire integers, e.g. 3 over a factor of 2 gives 1.5; a factor
    // of 0 yields 0 instead of dividing by zero.
    chn->calib = factor == 0 ? 0.0f : static_cast<float>(numerator) / static_cast<float>(factor);
    chn->calper = scaled(r.s32(), 100000.0);
    chn->vang = scaled(r.s32(), 1000000.0);
    chn->hang = scaled(r.s32(), 1000000.0);
    chn->beg = r.time();
    chn->end = r.time();
    if (format == 2) {
        chn->type = r.u16();
        chn->hlen = r.u16();
        chn->dlen = r.u16();
        chn->nrec = r.s32();
        chn->nhide = r.s32();
        chn->latency = r.s32();
    }
    if (!r.ok())
        return shortBody("vask_DecodeChnCnf", "channel");
    if (format == 2)
        logChannel(chn, factor);
    *pos = r.position();
    return 0;
}

namespace {

// Decodes count records one after the other from *pos on; 0, or -1 at the first
// that fails.
template <typename Record>
int decodeEach(int32_t format, Record* records, int32_t count, const uint8_t* body, uint32_t length, uint32_t* pos,
               int (*decode)(int32_t, Record*, const uint8_t*, uint32_t, uint32_t*))
{
    // Stops at the first failing record and leaves the records before it decoded; *pos advances
    // with each record that succeeds.
    for (int32_t i = 0; i < count; ++i)
        if (decode(format, &records[i], body, length, pos) != 0)
            return -1;
    return 0;
}

}  // namespace

// The header's length is checked before its channel count is checked against VASK_MAXCHN, so a
// truncated header is reported as short data rather than as a limit. *pos moves past the header
// before the channels are read, and nchn is set even if a later channel fails.
int vask_DecodeStaCnf(int32_t format, VaskStaCnf* sta, const uint8_t* body, uint32_t length, uint32_t* pos)
{
    VaskWireReader r(body, length, *pos);
    r.name(sta->name);
    sta->lat = scaled(r.s32(), 1000000.0);
    sta->lon = scaled(r.s32(), 1000000.0);
    sta->elev = scaled(r.s32(), 1000000.0);
    sta->depth = scaled(r.s32(), 1000000.0);
    // The count arrives as 16 bits, so it is never negative and only the upper limit can reject
    // it.
    const int32_t nchn = r.u16();
    if (!r.ok())
        return shortBody("vask_DecodeStaCnf", "station");
    if (!vaskWithinLimit(nchn, VASK_MAXCHN, "vask_DecodeStaCnf", "VASK_MAXCHN"))
        return -1;
    sta->nchn = nchn;
    if (format == 2)
        logStation(sta);
    *pos = r.position();
    return decodeEach(format, sta->chn, sta->nchn, body, length, pos, vask_DecodeChnCnf);
}

// The format code is read and checked against the edition's mask before anything else. It is then
// passed to every station and channel decoder, so it decides whether the longer format 2 channel
// records are expected.
int vask_DecodeCnf(VaskConfig* config, const uint8_t* body, uint32_t length)
{
    VaskWireReader r(body, length);
    config->format = r.u16();
    if (!r.ok())
        return shortBody("vask_DecodeCnf", "configuration header");
    if (!formatKnown(vaskState().edition.configFormats, config->format)) {
        vaskLog(UTIL_LOG_ERROR, "%s: unsupported configuration format code %d", "vask_DecodeCnf", config->format);
        return vaskFail(VASK_EFORMAT);
    }
    config->value = r.s32();
    const int32_t nsta = r.u16();
    if (!r.ok())
        return shortBody("vask_DecodeCnf", "configuration header");
    if (!vaskWithinLimit(nsta, VASK_MAXSTA, "vask_DecodeCnf", "VASK_MAXSTA"))
        return -1;
    config->nsta = nsta;
    uint32_t pos = r.position();
    return decodeEach(config->format, config->sta, config->nsta, body, length, &pos, vask_DecodeStaCnf);
}

namespace {

// Reads the byte count of a packet and checks it against the format's limit and the
// message; the data follow the count.
bool takeByteCount(VaskWireReader& r, int32_t* nbyte, int32_t limit, const char* limitName, const char* what)
{
    *nbyte = r.s32();
    if (!r.ok()) {
        shortBody("vask_DecodeWav", "packet header");
        return false;
    }
    // Negative counts skip the limit check, so below they are reported as illegal rather than as a
    // limit to raise; a non-negative count over the limit fails with VASK_ELIMIT.
    if (*nbyte >= 0 && !vaskWithinLimit(*nbyte, limit, "vask_DecodeWav", limitName))
        return false;
    if (*nbyte < 0) {
        vaskLog(UTIL_LOG_ERROR, "%s: illegal %s.nbyte %d", "vask_DecodeWav", what, *nbyte);
        vaskFail(VASK_EDATA);
        return false;
    }
    // The count must also fit the bytes the message still holds after the header, e.g. nbyte 500
    // with 400 left fails with VASK_EDATA.
    if (static_cast<uint32_t>(*nbyte) > r.left()) {
        vaskLog(UTIL_LOG_ERROR, "%s: %s.nbyte %d exceeds the message's %u data bytes", "vask_DecodeWav", what,
                 *nbyte, r.left());
        vaskFail(VASK_EDATA);
        return false;
    }
    return true;
}

}  // namespace

// The format code picks the header layout. Gen1 carries station and channel indices, a time,
// flags, a compression code and a sample count before its byte count. SEED and raw carry only the
// count, and any other format the mask accepts is read with the ovu revision and compression code.
// SEED is bounded by maxSeedBytes, the others by maxDataBytes.
int vask_DecodeWav(const VaskConfig* config, VaskPacket* packet, const uint8_t* body, uint32_t length)
{
    const VaskEdition& edition = vaskState().edition;
    VaskWireReader r(body, length);
    packet->format = r.u16();
    if (!r.ok())
        return shortBody("vask_DecodeWav", "packet header");
    if (!formatKnown(edition.waveformFormats, packet->format)) {
        vaskLog(UTIL_LOG_ERROR, "%s: unsupported waveform format code %d", "vask_DecodeWav", packet->format);
        return vaskFail(VASK_EFORMAT);
    }
    int32_t* nbyte = nullptr;
    bool counted = false;
    switch (packet->format) {
    case VASK_GEN1: {
        VaskGen1Header& h = packet->gen1;
        h.sta = r.u16();
        h.chn = r.u16();
        h.tofs = r.time();
        h.flag = r.u16();
        h.comp = r.u16();
        h.nsamp = r.s32();
        nbyte = &h.nbyte;
        counted = takeByteCount(r, nbyte, edition.maxDataBytes, "VASK_MAXDAT", "gen1");
        break;
    }
    case VASK_SEED:
        nbyte = &packet->seed.nbyte;
        counted = takeByteCount(r, nbyte, edition.maxSeedBytes, "SEED_PAKLEN", "seed");
        break;
    case VASK_RAW:
        nbyte = &packet->raw.nbyte;
        counted = takeByteCount(r, nbyte, edition.maxDataBytes, "VASK_MAXDAT", "raw");
        break;
    default:
        packet->ovu.revision = r.u16();
        packet->ovu.comp = r.u16();
        nbyte = &packet->ovu.nbyte;
        counted = takeByteCount(r, nbyte, edition.maxDataBytes, "VASK_MAXDAT", "ovu");
        break;
    }
    if (!counted)
        return -1;
    // takeByteCount has bounded nbyte by both the edition limit and the bytes left, so this copies
    // exactly the packet's data.
    r.bytes(packet->data, static_cast<uint32_t>(*nbyte));
    return vask_Decompress(config, packet);
}

namespace {

// The channel a gen1 packet names, or NULL (code 11) when the configuration has none
// at those indices.
const VaskChnCnf* gen1Channel(const VaskConfig* config, const VaskGen1Header& h)
{
    if (h.sta < 0 || h.sta >= config->nsta || h.chn < 0 || h.chn >= config->sta[h.sta].nchn) {
        vaskLog(UTIL_LOG_ERROR, "%s: no channel %d of station %d in the configuration", "vask_Decompress", h.chn,
                 h.sta);
        vaskFail(VASK_EDATA);
        return nullptr;
    }
    return &config->sta[h.sta].chn[h.chn];
}

void swapSamples(uint8_t* data, int32_t nsamp, int32_t wrdsiz)
{
    if (wrdsiz == 2)
        utilSwapUINT16(reinterpret_cast<uint16_t*>(data), nsamp);
    else
        utilSwapUINT32(reinterpret_cast<uint32_t*>(data), nsamp);
}

// Decodes the first-difference stream of the packet's nbyte data bytes into nsamp
// samples in the scratch area; false when the stream ends first.
bool decodeFirstDifferences(VaskPacket* packet, int32_t wrdsiz, uint8_t* scratch)
{
    const VaskGen1Header& h = packet->gen1;
    const size_t bytes = static_cast<size_t>(h.nbyte);
    if (wrdsiz == 4)
        util_decompress32(reinterpret_cast<int32_t*>(scratch), packet->data, h.nsamp, bytes);
    else
        util_decompress16(reinterpret_cast<int16_t*>(scratch), packet->data, h.nsamp, bytes);
    // util_decompress16 clears errno on success and sets it when the stream runs short; the 32-bit
    // result is judged from errno the same way.
    return errno == 0;
}

// Leaves a gen1 packet's data as host-order samples of the channel's word size, either by
// byte-swapping uncompressed samples or by expanding a first-difference stream. The checks run in
// this order: configuration format, channel indices, word size, then sample count.
int prepareGen1(const VaskConfig* config, VaskPacket* packet)
{
    const char* fn = "vask_Decompress";
    VaskState& st = vaskState();
    if (!formatKnown(st.edition.configFormats, config->format)) {
        vaskLog(UTIL_LOG_ERROR, "%s: unsupported configuration format code %d", fn, config->format);
        return vaskFail(VASK_EFORMAT);
    }
    VaskGen1Header& h = packet->gen1;
    const VaskChnCnf* chn = gen1Channel(config, h);
    if (chn == nullptr)
        return -1;
    const int32_t wrdsiz = chn->wrdsiz;
    if (wrdsiz != 2 && wrdsiz != 4) {
        vaskLog(UTIL_LOG_ERROR, "%s: unexpected wrdsiz `%d'", fn, wrdsiz);
        return vaskFail(VASK_EDATA);
    }
    // Dividing the data area by wrdsiz rather than multiplying nsamp keeps the product from
    // overflowing; e.g. a 4000-byte area with wrdsiz 4 allows at most 1000 samples.
    if (h.nsamp < 0 || h.nsamp > st.edition.dataAreaLength / wrdsiz) {
        vaskLog(UTIL_LOG_ERROR, "%s: nsamp %d does not fit the data area", fn, h.nsamp);
        return vaskFail(VASK_EDATA);
    }
    const int32_t sampleBytes = h.nsamp * wrdsiz;
    if (h.comp == 0) {
        if (sampleBytes != h.nbyte) {
            vaskLog(UTIL_LOG_ERROR, "%s: nsamp %d * wrdsiz %d != nbyte %d", fn, h.nsamp, wrdsiz, h.nbyte);
            return vaskFail(VASK_EDATA);
        }
        // Samples are swapped only when the channel's byte order differs from the host's.
        if (chn->order != util_order())
            swapSamples(packet->data, h.nsamp, wrdsiz);
        return 0;
    }
    if (h.comp != 1) {
        vaskLog(UTIL_LOG_ERROR, "%s: unrecognized compression code %d", fn, h.comp);
        return vaskFail(VASK_EDATA);
    }
    // Expansion goes through the shared scratch area because nsamp*wrdsiz output bytes may outgrow
    // the compressed input. Writing them into packet->data would overwrite codes not yet read.
    if (!decodeFirstDifferences(packet, wrdsiz, st.scratch)) {
        vaskLog(UTIL_LOG_ERROR, "%s: %d compressed bytes hold fewer than %d samples", fn, h.nbyte, h.nsamp);
        return vaskFail(VASK_EDATA);
    }
    std::memcpy(packet->data, st.scratch, static_cast<size_t>(sampleBytes));
    h.comp = 0;
    h.nbyte = sampleBytes;
    return 0;
}

// Packets with comp 0 are already prepared. ovu_decompress may rewrite comp and nbyte. A null
// result, or one pointing at packet->data itself, is treated as failure; otherwise nbyte bytes of
// the returned record are copied over the packet's data.
int prepareOvu(VaskPacket* packet)
{
    VaskOvuHeader& h = packet->ovu;
    if (h.comp == 0)
        return 0;
    const uint8_t* record = ovu_decompress(h.revision, &h.comp, &h.nbyte, packet->data);
    if (record == nullptr || record == packet->data) {
        vaskLog(UTIL_LOG_ERROR, "%s: ovu_decompress failed", "vask_Decompress");
        return vaskFail(VASK_EDATA);
    }
    std::memcpy(packet->data, record, static_cast<size_t>(h.nbyte));
    return 0;
}

}  // namespace

// Dispatches on the packet's format. Gen1 and ovu packets are prepared in place, SEED, raw and
// code 5 packets pass unchanged, and any other code fails with VASK_EFORMAT.
int vask_Decompress(const VaskConfig* config, VaskPacket* packet)
{
    switch (packet->format) {
    case VASK_GEN1:
        return prepareGen1(config, packet);
    case VASK_OVU:
        return prepareOvu(packet);
    case VASK_SEED:
    case VASK_RAW:
    case 5:  // no samples to prepare either
        return 0;
    default:
        vaskLog(UTIL_LOG_ERROR, "%s: unsupported waveform format ", "vask_Decompress");
        return vaskFail(VASK_EFORMAT);
    }
}

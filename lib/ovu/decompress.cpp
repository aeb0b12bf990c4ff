// Expanding records whose samples arrived first-difference compressed.
#include "ovu/ovu.h"
#include "ovu/ovu10.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>

#include "util/util.h"
#include "vornutil/vornutil.h"

namespace {

// The process-wide output areas, sized for the largest record of each half.
struct Buffers {
    // alignas(8) lets the 16- and 32-bit sample casts below use these byte arrays directly.
    alignas(8) uint8_t record[OVU_RECLEN];
    alignas(8) uint8_t samples[OVU_RECLEN];
    alignas(8) uint8_t ts[OVU10_TSHDR_LEN + OVU10_MAXSAMP * 4];
};

// One static set serves every call, so each returned pointer is overwritten by the next call that
// fills the same buffer.
Buffers& buffers()
{
    static Buffers b;
    return b;
}

const char* const kNotData = "%s: non-data or corrupt record sent compressed?";

// Decodes nsamp samples of wrdsiz bytes from the bytes after the header into out.
bool decodeSamples(uint8_t* out, int32_t wrdsiz, int32_t nsamp, const uint8_t* in, size_t inBytes)
{
    // The outcome is read from errno after the decoder returns, and zero counts as success.
    if (wrdsiz == 4)
        util_decompress32(reinterpret_cast<int32_t*>(out), in, nsamp, inBytes);
    else
        util_decompress16(reinterpret_cast<int16_t*>(out), in, nsamp, inBytes);
    return errno == 0;
}

// Swaps decoded host-order samples into the record's byte order where it differs.
void toRecordOrder(uint8_t* samples, int32_t wrdsiz, int32_t nsamp, uint32_t order)
{
    // Records already in host order are left as decoded.
    if (order == util_order())
        return;
    if (wrdsiz == 4)
        utilSwapUINT32(reinterpret_cast<uint32_t*>(samples), nsamp);
    else
        utilSwapUINT16(reinterpret_cast<uint16_t*>(samples), nsamp);
}

}  // namespace

const uint8_t* ovuN_decompress(int revision, int32_t* comp, int32_t* nbyte, const uint8_t* record)
{
    const char* fn = "ovuN_decompress";
    // An uncompressed record is returned as given, with comp and nbyte untouched.
    if (*comp == 0)
        return record;
    OVU_DHEAD header;
    // Only data records with a decodable header and 2- or 4-byte words can be expanded.
    if (ovu_rtype(record, *nbyte, revision) != OVU_RTYPE_DATA
        || ovudb_dhead(nullptr, &header, record, *nbyte, revision) != 0
        || (header.wrdsiz != 2 && header.wrdsiz != 4)) {
        util_log(UTIL_LOG_ERROR, kNotData, fn);
        return nullptr;
    }
    int hlen, dlen;
    ovu_dhlen(revision, &hlen, &dlen);
    // The decoded samples must fill the data area exactly: 4-byte words and 250 samples need a
    // dlen of 1000.
    if (dlen != header.wrdsiz * header.nsamp) {
        util_log(UTIL_LOG_ERROR, "%s: dlen %d != wrdsiz %d * nsamp %hd\n", fn, dlen, header.wrdsiz, header.nsamp);
        return nullptr;
    }
    Buffers& b = buffers();
    // The header is copied before the compression type is checked.
    std::memcpy(b.record, record, static_cast<size_t>(hlen));
    // Only compression type 1 is expanded; any other gives nullptr.
    if (*comp != 1)
        return nullptr;
    if (!decodeSamples(b.samples, header.wrdsiz, header.nsamp, record + hlen, static_cast<size_t>(*nbyte - hlen))) {
        util_log(UTIL_LOG_ERROR, "%s: %d compressed bytes hold fewer than %hd samples", fn, *nbyte - hlen,
                 header.nsamp);
        return nullptr;
    }
    toRecordOrder(b.samples, header.wrdsiz, header.nsamp, header.order);
    std::memcpy(b.record + hlen, b.samples, static_cast<size_t>(dlen));
    // Zeroing past the samples fills the whole OVU_RECLEN buffer that nbyte then reports, and comp
    // 0 marks the result as plain.
    std::memset(b.record + hlen + dlen, 0, static_cast<size_t>(OVU_RECLEN - hlen - dlen));
    *comp = 0;
    *nbyte = OVU_RECLEN;
    return b.record;
}

const uint8_t* ovu10_decompress(int32_t* comp, int32_t* nbyte, const uint8_t* record)
{
    const char* fn = "ovu10_decompress";
    if (*comp == 0)
        return record;
    OVU10_TSHDR header;
    // A zero result means the time-series header did not unpack.
    if (ovu10_unpack_tshdr(record, *nbyte, &header) == 0) {
        util_log(UTIL_LOG_ERROR, kNotData, fn);
        return nullptr;
    }
    const int32_t nsamp = header.nsamp;
    // The cap keeps the samples inside ts, which has room for OVU10_MAXSAMP words.
    if (nsamp > OVU10_MAXSAMP) {
        util_log(UTIL_LOG_ERROR, "%s: tshdr.nsamp %d > %d!", fn, nsamp, OVU10_MAXSAMP);
        return nullptr;
    }
    Buffers& b = buffers();
    std::memcpy(b.ts, record, OVU10_TSHDR_LEN);
    if (*comp != 1) {
        util_log(UTIL_LOG_ERROR, "%s: unsupported compression type (%d)", fn, *comp);
        return nullptr;
    }
    auto* samples = reinterpret_cast<int32_t*>(b.ts + OVU10_TSHDR_LEN);
    // Revision 10 samples are always 4 bytes.
    if (!decodeSamples(b.ts + OVU10_TSHDR_LEN, 4, nsamp, record + OVU10_TSHDR_LEN,
                       static_cast<size_t>(*nbyte - OVU10_TSHDR_LEN))) {
        util_log(UTIL_LOG_ERROR, "%s: %d compressed bytes hold fewer than %d samples", fn,
                 *nbyte - OVU10_TSHDR_LEN, nsamp);
        return nullptr;
    }
    // htonl puts each sample in big-endian order whatever the host's; nbyte becomes the header
    // plus the samples, so 100 samples give OVU10_TSHDR_LEN + 400.
    for (int32_t i = 0; i < nsamp; ++i)
        samples[i] = static_cast<int32_t>(htonl(static_cast<uint32_t>(samples[i])));
    *comp = 0;
    *nbyte = OVU10_TSHDR_LEN + 4 * nsamp;
    return b.ts;
}

const uint8_t* ovu_decompress(int revision, int32_t* comp, int32_t* nbyte, const uint8_t* record)
{
    // Revision 10 has its own header layout; every other revision goes through ovudb_dhead.
    if (revision == 10)
        return ovu10_decompress(comp, nbyte, record);
    return ovuN_decompress(revision, comp, nbyte, record);
}

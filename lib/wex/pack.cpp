// Wire forms of the Wex records (big-endian).
#include "wex/wex.h"

#include <cerrno>
#include <cstring>

namespace {

// Copies a field up to its NUL and zero-fills the rest of the width, so that bytes
// after the NUL never carry stale text into a comparison.
int packField(uint8_t* out, const char* field, size_t width)
{
    size_t n = strnlen(field, width);
    memcpy(out, field, n);
    memset(out + n, 0, width - n);
    return static_cast<int>(width);
}

// field needs width + 1 bytes and always ends NUL-terminated; copying stops at the first NUL on
// the wire. For example, width 7 with wire bytes "AB" followed by NULs copies 2 bytes and zeroes
// field[2..7].
int unpackField(const uint8_t* in, char* field, size_t width)
{
    size_t n = strnlen(reinterpret_cast<const char*>(in), width);
    memcpy(field, in, n);
    memset(field + n, 0, width + 1 - n);
    return static_cast<int>(width);
}

// Reads the two wire bytes as unsigned, then keeps the same bits as a signed value.
int unpackINT16(const uint8_t* in, int16_t* value)
{
    uint16_t v = 0;
    int n = utilUnpackUINT16(in, &v);
    *value = static_cast<int16_t>(v);
    return n;
}

}  // namespace

// Writes 7 + 3 + 2 = 12 bytes with no terminators; a name that fills its width has no NUL on the
// wire.
int wexPackStreamName(uint8_t* out, const WEX_STREAM_NAME* name)
{
    uint8_t* p = out + packField(out, name->sta, 7);
    p += packField(p, name->chan, 3);
    p += packField(p, name->loc, 2);
    return static_cast<int>(p - out);
}

// Reads the same 12 bytes and adds a terminator to each field.
int wexUnpackStreamName(const uint8_t* in, WEX_STREAM_NAME* name)
{
    const uint8_t* p = in + unpackField(in, name->sta, 7);
    p += unpackField(p, name->chan, 3);
    p += unpackField(p, name->loc, 2);
    return static_cast<int>(p - in);
}

// The name, then begin and end as 64-bit reals; the result is the total byte count.
int wexPackStreamReq(uint8_t* out, const WEX_STREAM_REQUEST* req)
{
    uint8_t* p = out + wexPackStreamName(out, &req->name);
    p += utilPackREAL64(p, req->begin);
    p += utilPackREAL64(p, req->end);
    return static_cast<int>(p - out);
}

int wexUnpackStreamReq(const uint8_t* in, WEX_STREAM_REQUEST* req)
{
    const uint8_t* p = in + wexUnpackStreamName(in, &req->name);
    p += utilUnpackREAL64(p, &req->begin);
    p += utilUnpackREAL64(p, &req->end);
    return static_cast<int>(p - in);
}

// A 32-bit signature followed by a 64-bit counter.
int wexPackSeqno(uint8_t* out, const WEX_SEQNO* seqno)
{
    uint8_t* p = out + utilPackUINT32(out, seqno->signature);
    p += utilPackUINT64(p, seqno->counter);
    return static_cast<int>(p - out);
}

int wexUnpackSeqno(const uint8_t* in, WEX_SEQNO* seqno)
{
    const uint8_t* p = in + utilUnpackUINT32(in, &seqno->signature);
    p += utilUnpackUINT64(p, &seqno->counter);
    return static_cast<int>(p - in);
}

// The field order here is the wire order; reordering these lines changes the format.
int wexUnpackSoh(const uint8_t* in, WEX_SOH* soh)
{
    const uint8_t* p = in + wexUnpackStreamName(in, &soh->name);
    p += utilUnpackREAL64(p, &soh->oldest);
    p += utilUnpackUINT16(p, &soh->oldestFlags);
    p += utilUnpackREAL64(p, &soh->newest);
    p += utilUnpackUINT16(p, &soh->newestFlags);
    p += utilUnpackREAL64(p, &soh->further);
    p += utilUnpackUINT32(p, &soh->counter1);
    p += utilUnpackUINT32(p, &soh->counter2);
    return static_cast<int>(p - in);
}

// Two signed 16-bit values, the two real32 groups in array order, then a 7-byte text field.
int wexUnpackCnf(const uint8_t* in, WEX_CNF* cnf)
{
    const uint8_t* p = in + wexUnpackStreamName(in, &cnf->name);
    p += unpackINT16(p, &cnf->factor);
    p += unpackINT16(p, &cnf->multiplier);
    for (float& v : cnf->group1)
        p += utilUnpackREAL32(p, &v);
    for (float& v : cnf->group2)
        p += utilUnpackREAL32(p, &v);
    p += unpackField(p, cnf->text, 7);
    return static_cast<int>(p - in);
}

// The fixed header fields are followed by four single bytes: compression, data type, byte order
// and sample size.
int wexUnpackGenericTSHDR(const uint8_t* in, WEX_GENERIC_TS* ts)
{
    const uint8_t* p = in + wexUnpackStreamName(in, &ts->name);
    p += unpackINT16(p, &ts->factor);
    p += unpackINT16(p, &ts->multiplier);
    p += utilUnpackREAL64(p, &ts->tofs);
    p += utilUnpackUINT16(p, &ts->tofsFlags);
    p += utilUnpackREAL64(p, &ts->tols);
    p += utilUnpackUINT16(p, &ts->tolsFlags);
    p += utilUnpackBytes(p, ts->desc, 4);
    p += utilUnpackREAL64(p, &ts->further);
    p += utilUnpackUINT32(p, &ts->furtherValue);
    p += utilUnpackUINT32(p, &ts->nsamp);
    p += utilUnpackUINT32(p, &ts->nbytes);
    ts->compress = *p++;
    ts->datatype = *p++;
    ts->order = *p++;
    ts->size = *p++;
    return static_cast<int>(p - in);
}

// Unpacks the header and points ts->data at the samples inside payload instead of copying them.
// The result is valid only while that payload buffer lives, and capacity 0 marks the data as not
// owned. The caller's keep setting is carried over. The return value is the number of bytes
// consumed: header plus nbytes.
int wexUnpackGenericTS(const uint8_t* payload, uint32_t len, WEX_GENERIC_TS* ts)
{
    if (payload == nullptr || ts == nullptr || len < WEX_GENERIC_TS_HDR_LEN) {
        errno = WSAEINVAL;
        return -1;
    }
    WEX_GENERIC_TS hdr{};
    int n = wexUnpackGenericTSHDR(payload, &hdr);
    // Comparing against len minus the header cannot overflow, and the earlier length check keeps
    // the subtraction from wrapping. For example, a header of H bytes with len H + 100 refuses
    // nbytes 120.
    if (hdr.nbytes > len - WEX_GENERIC_TS_HDR_LEN) {
        errno = WSAEINVAL;
        return -1;
    }
    // The data is about to point into the payload: an owned buffer would be lost.
    if (ts->capacity > 0)
        free(ts->data);
    hdr.data = const_cast<uint8_t*>(payload) + n;
    hdr.capacity = 0;
    hdr.keep = ts->keep;
    *ts = hdr;
    return n + static_cast<int>(hdr.nbytes);
}

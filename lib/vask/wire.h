// Big-endian fields of Vask bodies: a writer into a buffer the caller sized, and a
// reader that never moves past the length of the body it reads.
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>

#include "vask/vask.h"

class VaskWireWriter {
public:
    explicit VaskWireWriter(uint8_t* dest) : p_(dest) {}
    void u16(int32_t v) { put(htons(static_cast<uint16_t>(v))); }
    void u32(uint32_t v) { put(htonl(v)); }
    void bytes(const void* src, size_t n)
    {
        std::memcpy(p_, src, n);
        p_ += n;
    }
    void time(double t)
    {
        const VaskTime* pair = vask_time(t);
        u32(static_cast<uint32_t>(pair->sec));
        u32(pair->usec);
    }
    uint8_t* position() const { return p_; }

private:
    template <typename T>
    void put(T v)
    {
        bytes(&v, sizeof v);
    }
    uint8_t* p_;
};

class VaskWireReader {
public:
    VaskWireReader(const uint8_t* body, uint32_t length, uint32_t pos = 0)
        : body_(body), length_(length), pos_(pos), ok_(pos <= length)
    {
    }

    // True while every read so far lay inside the body.
    bool ok() const { return ok_; }
    uint32_t position() const { return pos_; }
    uint32_t left() const { return ok_ ? length_ - pos_ : 0; }
    const uint8_t* here() const { return body_ + pos_; }

    // A field that is not all there reads as 0 and clears ok().
    uint16_t u16()
    {
        uint16_t v = 0;
        bytes(&v, sizeof v);
        return ntohs(v);
    }
    uint32_t u32()
    {
        uint32_t v = 0;
        bytes(&v, sizeof v);
        return ntohl(v);
    }
    int32_t s32() { return static_cast<int32_t>(u32()); }
    // n bytes into dest; dest is left untouched when they are not all there.
    void bytes(void* dest, uint32_t n)
    {
        if (!ok_ || n > length_ - pos_) {
            ok_ = false;
            return;
        }
        std::memcpy(dest, body_ + pos_, n);
        pos_ += n;
    }
    // A name of VASK_NAMELEN wire bytes, kept NUL-terminated.
    void name(char (&dest)[VASK_NAMELEN + 1])
    {
        dest[0] = '\0';
        bytes(dest, VASK_NAMELEN);
        dest[VASK_NAMELEN] = '\0';
    }
    double time()
    {
        VaskTime pair;
        pair.sec = s32();
        pair.usec = u32();
        return vask_dtime(&pair);
    }

private:
    const uint8_t* body_;
    uint32_t length_;
    uint32_t pos_;
    bool ok_;
};

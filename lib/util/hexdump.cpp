/*
 * Writes memory as a hex dump of 16 bytes per line. Each line holds an 8-digit hex offset, the
 * bytes in hex, a bar, then the bytes as text, with a dot for each unprintable byte. A count of 20
 * gives two lines; the second holds 4 bytes and is padded so its bar lines up with the first.
 */
#include "util/util.h"

namespace {

constexpr int kBytesPerLine = 16;

void dumpLine(FILE* fp, const uint8_t* bytes, int offset, int count)
{
    std::fprintf(fp, "%08x", static_cast<unsigned>(offset));
    for (int i = 0; i < count; ++i)
        std::fprintf(fp, " %02x", bytes[i]);
    // Pad a short line so its bar stands in the column of a full one.
    for (int i = count; i < kBytesPerLine; ++i)
        std::fputs("   ", fp);
    std::fputs(" | ", fp);
    for (int i = 0; i < count; ++i)
        std::fputc(bytes[i] >= 0x20 && bytes[i] <= 0x7E ? bytes[i] : '.', fp);
    std::fputc('\n', fp);
}

} // namespace

// A null file, null data, or a count of 0 or less prints nothing.
void utilHexDump(FILE* fp, const void* data, int count)
{
    if (fp == nullptr || data == nullptr)
        return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int offset = 0; offset < count; offset += kBytesPerLine) {
        const int rest = count - offset;
        dumpLine(fp, bytes + offset, offset, rest < kBytesPerLine ? rest : kBytesPerLine);
    }
}

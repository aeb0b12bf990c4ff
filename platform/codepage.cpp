/*
 * Converts text between Windows-1252 and UTF-8 one character at a time: each byte becomes a code
 * point, through the table for 0x80..0x9F and unchanged otherwise, and each code point goes back
 * through a reverse search of that table. Neither direction fails; anything that cannot be mapped
 * becomes '?'.
 */
#include "platform/codepage.h"

#include <cstdint>

namespace {

// Code points of the bytes 0x80..0x9F; the five unassigned bytes keep their own
// value, as the Windows conversion does.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t codePointOf(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

char ansiOf(char32_t cp)
{
    // Code points below 0x80 and from 0xA0 to 0xFF are their own byte. The rest are looked up in
    // the table, so the five unassigned bytes come back unchanged as well.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == cp)
            return static_cast<char>(0x80 + i);
    return '?';
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; advances i.  Returns U+FFFD for a
// malformed sequence (consuming one byte), which then maps to '?'.
char32_t nextCodePoint(std::string_view text, size_t& i)
{
    auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    int extra = lead >= 0xF8 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (extra < 0 || i + extra > text.size())
        return 0xFFFD;
    // The mask keeps the lead byte's payload bits: 0x1F for a two-byte sequence, 0x0F for three
    // and 0x07 for four.
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Only a complete sequence moves i past its continuation bytes. A malformed one has consumed
    // just its lead byte, so decoding resumes at the next byte.
    i += extra;
    return cp;
}

} // namespace

std::string ansiToUtf8(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi)
        appendUtf8(out, codePointOf(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8ToAnsi(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();)
        out += ansiOf(nextCodePoint(utf8, i));
    return out;
}

/*
 * Classifies a raw record by its revision. Revision 0 or below is matched by leading label text;
 * any other revision is matched by its first byte against that revision range's letter table. From
 * revision 5 on, the second byte must be the bitwise complement of the first, or the record is
 * reported corrupt before any lookup. Length is checked against the label or header length first,
 * so no byte past the record is read.
 */
#include "ovu/ovu.h"

#include <cstring>
#include <string_view>

namespace {

struct Letter {
    char letter;
    int type;
};

// Type letters of revisions 5 and later, and of revisions 1 to 4.
constexpr Letter kLettersFrom5[] = {{'A', OVU_RTYPE_DATA}, {'D', OVU_RTYPE_DATA}, {'C', 16}, {'E', 32},
                                    {'H', 1}, {'I', 0x4000}, {'K', 4}, {'L', 8}, {'s', 0x2000}};
constexpr Letter kLettersTo4[] = {{'C', 16}, {'D', OVU_RTYPE_DATA}, {'H', 64}, {'P', 256}, {'R', 512}};

struct Label {
    std::string_view text;
    int type;
};

constexpr Label kLabels[] = {{"tapedmp", OVU_RTYPE_DUMP_LABEL}, {"cartdmp", OVU_RTYPE_DUMP_LABEL},
                             {"Soviet", OVU_RTYPE_ORIGIN_LABEL}, {"NORA/OVU OME", OVU_RTYPE_ORIGIN_LABEL},
                             {"*** END", OVU_RTYPE_END_LABEL}};

// The longest label text is 12 characters, so a record at least this long lets labelType compare
// every entry without reading past it.
constexpr int32_t kLabelLength = 12;

template <size_t N>
int byLetter(const Letter (&letters)[N], uint8_t first)
{
    for (const Letter& l : letters)
        if (static_cast<uint8_t>(l.letter) == first)
            return l.type;
    return OVU_RTYPE_NONE;
}

// The first label whose text starts the record wins; the compare covers only the label's own
// characters, no terminator.
int labelType(const uint8_t* record)
{
    for (const Label& l : kLabels)
        if (std::memcmp(record, l.text.data(), l.text.size()) == 0)
            return l.type;
    return OVU_RTYPE_NONE;
}

}  // namespace

int ovu_rtype(const uint8_t* record, int32_t length, int revision)
{
    if (revision <= 0)
        return length < kLabelLength ? OVU_RTYPE_NONE : labelType(record);
    int hlen, dlen;
    ovu_dhlen(revision, &hlen, &dlen);
    if (length < hlen)
        return OVU_RTYPE_NONE;
    if (revision < 5)
        return byLetter(kLettersTo4, record[0]);
    // Example: 'D' (0x44) must be followed by 0xBB; a mismatch returns corrupt even for a known
    // letter.
    if (record[0] != static_cast<uint8_t>(~record[1]))
        return OVU_RTYPE_CORRUPT;
    return byLetter(kLettersFrom5, record[0]);
}

/*
 * Checks the CSS datatype code chosen for a sample size, byte order and integer flag, and the word
 * size read back from a code.
 */
#include "util/cssio.h"

#include <gtest/gtest.h>

namespace {

TEST(CssioDatatype, ChoosesTheCodeBySizeOrderAndKind)
{
    struct Case {
        int size;
        uint32_t order;
        int integer;
        const char* code;
    };
    // Any nonzero integer flag counts as integer, and an order that is neither constant gives "-".
    const Case cases[] = {
        {2, CSSIO_BIG_ENDIAN, 1, "s2"},    {4, CSSIO_BIG_ENDIAN, 1, "s4"},    {8, CSSIO_BIG_ENDIAN, 1, "-"},
        {2, CSSIO_LITTLE_ENDIAN, 1, "i2"}, {4, CSSIO_LITTLE_ENDIAN, 7, "i4"}, {1, CSSIO_LITTLE_ENDIAN, 1, "-"},
        {4, CSSIO_BIG_ENDIAN, 0, "t4"},    {4, CSSIO_LITTLE_ENDIAN, 0, "f4"}, {2, CSSIO_LITTLE_ENDIAN, 0, "-"},
        {8, CSSIO_BIG_ENDIAN, 0, "-"},     {8, CSSIO_LITTLE_ENDIAN, 0, "-"},  {4, 0x12345678u, 1, "-"},
        {4, 0u, 0, "-"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(cssioDatatype(c.size, c.order, c.integer), c.code) << c.size << " " << std::hex << c.order;
}

TEST(CssioWordSize, KnownCodesOnlyAndCaseMatters)
{
    struct Case {
        const char* code;
        int bytes;
    };
    // Codes must match exactly: upper case, extra characters, an empty string and null all give
    // -1.
    const Case cases[] = {
        {"a0", 12}, {"b0", 15}, {"c0", 24}, {"t4", 4}, {"t8", 8}, {"s4", 4}, {"s2", 2}, {"f4", 4},
        {"f8", 8},  {"i4", 4},  {"i2", 2},  {"g2", 2}, {"I4", -1}, {"i", -1}, {"i44", -1}, {"", -1},
        {"-", -1},  {nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cssioWordSize(c.code), c.bytes) << (c.code ? c.code : "NULL");
}

} // namespace

/*
 * Checks the text utilHexDump writes, captured through open_memstream: an offset, 16 bytes in hex,
 * then " | " and the bytes as characters.
 */
#include "util/util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string dump(const std::vector<uint8_t>& bytes, int count)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* fp = open_memstream(&text, &size);
    utilHexDump(fp, bytes.data(), count);
    std::fclose(fp);
    std::string result(text, size);
    std::free(text);
    return result;
}

TEST(HexDump, FullAndShortLines)
{
    std::vector<uint8_t> letters;
    for (char c = 'A'; c <= 'T'; ++c)
        letters.push_back(static_cast<uint8_t>(c));
    // 8 offset digits, 16 bytes of 3 columns each, 3 for " | " and 16 characters make 75.
    const std::string first =
        "00000000 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 | ABCDEFGHIJKLMNOP\n";
    // Each missing byte is padded with 3 spaces so the bar keeps its column: 12 missing bytes give
    // 36 spaces.
    const std::string second = "00000010 51 52 53 54" + std::string(36, ' ') + " | QRST\n";
    EXPECT_EQ(first.size(), 76u);  // 75 characters and the newline
    EXPECT_EQ(dump(letters, 20), first + second);
}

TEST(HexDump, UnprintableBytesShowAsDots)
{
    // Bytes below 0x20 and from 0x7F up show as dots, while space and 0x7E print as they are.
    const std::vector<uint8_t> bytes = {0x80, '\t', 0x7E, 0x7F, 0x20, 0x00, 0xFF};
    EXPECT_EQ(dump(bytes, 7), "00000000 80 09 7e 7f 20 00 ff" + std::string(27, ' ') + " | ..~. ..\n");
}

TEST(HexDump, OffsetsCountOnAndNothingIsWrittenForNoBytes)
{
    const std::vector<uint8_t> bytes(33, 0x61);
    const std::string text = dump(bytes, 33);
    EXPECT_EQ(text.substr(76, 8), "00000010");
    EXPECT_EQ(text.substr(152, 8), "00000020");
    EXPECT_EQ(text.size(), 76u * 2 + 8 + 3 + 45 + 3 + 1 + 1);
    EXPECT_EQ(dump(bytes, 0), "");
}

} // namespace

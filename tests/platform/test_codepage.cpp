#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePage, AnsiAndUtf8Correspond)
{
    const struct {
        std::string ansi;
        std::string utf8;
    } table[] = {
        {"plain", "plain"},
        {"caf\xE9", "caf\xC3\xA9"},
        {"\x80 \x9F", "\xE2\x82\xAC \xC5\xB8"},  // euro sign, Y with diaeresis
        {"\x81", "\xC2\x81"},                    // unassigned bytes keep their value
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& row : table) {
        EXPECT_EQ(ansiToUtf8(row.ansi), row.utf8);
        EXPECT_EQ(utf8ToAnsi(row.utf8), row.ansi);
    }
}

TEST(CodePage, WhatTheCodePageLacksBecomesAQuestionMark)
{
    EXPECT_EQ(utf8ToAnsi("\xE4\xB8\xAD!"), "?!");          // a CJK character
    EXPECT_EQ(utf8ToAnsi("\xF0\x9F\x98\x80"), "?");        // beyond the BMP
    EXPECT_EQ(utf8ToAnsi("x\xC3"), "x?");                  // cut sequence
    EXPECT_EQ(utf8ToAnsi("\xC3(\xFF\x80\x80x"), "?(???x");  // bad continuation, bad lead
}

} // namespace

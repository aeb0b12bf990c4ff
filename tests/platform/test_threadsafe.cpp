/*
 * Checks the reentrant time and token wrappers: utcTime fills broken-down fields from a 64-bit
 * epoch count past the 32-bit range, and splitToken keeps each split's place in its own save
 * pointer, so two strings can be split in turn.
 */
#include "platform/threadsafe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ThreadSafe, UtcTimeTakesEpochSecondsBeyond2038)
{
    std::tm tm{};
    ASSERT_TRUE(utcTime(4102444800LL, &tm));  // 2100-01-01 00:00:00
    EXPECT_EQ(tm.tm_year, 200);
    EXPECT_EQ(tm.tm_mon, 0);
    EXPECT_EQ(tm.tm_mday, 1);
    EXPECT_EQ(tm.tm_yday, 0);
    ASSERT_TRUE(localTime(0, &tm));
}

TEST(ThreadSafe, InterleavedTokenSplitsKeepTheirOwnPlace)
{
    char a[] = "STA.BHZ.00";
    char b[] = "X+Y";
    char* sa = nullptr;
    char* sb = nullptr;
    std::vector<std::string> got;
    got.push_back(splitToken(a, ".", &sa));
    got.push_back(splitToken(b, "+", &sb));
    got.push_back(splitToken(nullptr, ".", &sa));
    got.push_back(splitToken(nullptr, "+", &sb));
    got.push_back(splitToken(nullptr, ".", &sa));
    EXPECT_EQ(got, (std::vector<std::string>{"STA", "X", "BHZ", "Y", "00"}));
    // Once the last token is taken, the saved place yields null.
    EXPECT_EQ(splitToken(nullptr, ".", &sa), nullptr);
}

} // namespace

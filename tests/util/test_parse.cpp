/*
 * Tests splitting text into tokens at any of a set of delimiter characters. utilParseList returns
 * a new list of NUL-terminated token copies. utilParse instead cuts a writable buffer in place and
 * fills an array of pointers into it. Both run over the shared kCases table and must agree token
 * for token.
 */
#include "util/util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

// quote 0 turns quoting off; with a quote character, delimiters between quotes do not split, and
// the quotes stay in the token.
struct Case {
    const char* text;
    const char* delimiters;
    char quote;
    Tokens tokens;
};

// Delimiters at the start, at the end or in runs give no empty tokens, but blanks after a dot
// survive as a token of their own. An empty text, or one made only of delimiters, gives an empty
// list rather than a null.
const Case kCases[] = {
    {"STA1.BHZ+STA2.BHN", "+", 0, {"STA1.BHZ", "STA2.BHN"}},
    {"a \"b c\" d", " ", '"', {"a", "\"b c\"", "d"}},
    {"a \"b c\" d", " ", 0, {"a", "\"b", "c\"", "d"}},
    {"++a++b+", "+", 0, {"a", "b"}},
    {"STA.BHZ.  ", ".", 0, {"STA", "BHZ", "  "}},
    {"", "+", 0, {}},
    {"+++", "+", 0, {}},
};

TEST(ParseList, SplitsIntoNulTerminatedTokens)
{
    for (const Case& c : kCases) {
        UTIL_LIST* list = utilParseList(c.text, c.delimiters, c.quote);
        ASSERT_NE(list, nullptr) << c.text;
        Tokens tokens;
        for (UTIL_LIST_NODE* node = utilListFirstNode(list); node; node = utilListNextNode(node)) {
            const auto* token = static_cast<const char*>(node->data);
            // Each node's length counts the token plus its terminator.
            EXPECT_EQ(static_cast<size_t>(node->length), std::strlen(token) + 1) << c.text;
            tokens.emplace_back(token);
        }
        EXPECT_EQ(tokens, c.tokens) << c.text;
        utilListDestroy(list);
    }
}

TEST(Parse, SplitsInPlaceLikeTheListForm)
{
    for (const Case& c : kCases) {
        // utilParse writes into its text, so each case works on a copy, and 8 slots exceed the
        // token count of every case.
        std::string text = c.text;
        char* tokens[8];
        const int n = utilParse(text.data(), tokens, c.delimiters, 8, c.quote);
        EXPECT_EQ(Tokens(tokens, tokens + n), c.tokens) << c.text;
    }
}

TEST(Parse, StopsAfterNTokensAndLeavesTheRestWhole)
{
    char text[] = "A.B.C.D.E";
    char* tokens[3];
    // With room for only 3 tokens the split stops after C: the delimiter after C becomes its
    // terminator, and D.E is left whole two bytes on.
    EXPECT_EQ(utilParse(text, tokens, ".", 3, 0), 3);
    EXPECT_EQ(Tokens(tokens, tokens + 3), (Tokens{"A", "B", "C"}));
    EXPECT_STREQ(tokens[2] + 2, "D.E");

    // Blanks hidden inside quotes come back in the unsplit rest too.
    char quoted[] = "x \"a b\"";
    EXPECT_EQ(utilParse(quoted, tokens, " ", 1, '"'), 1);
    EXPECT_STREQ(tokens[0] + 2, "\"a b\"");
}

TEST(Parse, RefusesACountBelowOne)
{
    char text[] = "A.B";
    char* tokens[1];
    errno = 0;
    // A token count of 0 is refused with -1 and errno WSAEINVAL.
    EXPECT_EQ(utilParse(text, tokens, ".", 0, 0), -1);
    EXPECT_EQ(errno, WSAEINVAL);
}

} // namespace

#include "tap/engine/MatchWildcard.h"

namespace {

// ASCII only: channel codes are letters and digits, and the user's locale must
// not change what a mask selects.
char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameChar(char a, char b)
{
    return FoldCase(a) == FoldCase(b);
}

} // namespace

bool MatchWildcard(std::string_view mask, std::string_view text)
{
    std::size_t m = 0;
    std::size_t t = 0;
    while (m < mask.size()) {
        const char c = mask[m];
        if (c == '*') {
            while (m < mask.size() && mask[m] == '*')
                ++m;
            if (m == mask.size())
                return true;
            if (mask[m] == '?')
                continue;
            while (t < text.size() && !SameChar(text[t], mask[m]))
                ++t;
            if (t == text.size())
                return false;
            continue; // the occurrence found is matched like any other character
        }
        if (t == text.size() || (c != '?' && !SameChar(c, text[t])))
            return false;
        ++m;
        ++t;
    }
    return t == text.size();
}

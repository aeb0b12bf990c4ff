// The wildcard masks with which the user ticks channels by their codes.
#pragma once

#include <string_view>

// True when text matches mask, character by character from the start of both:
// "?" takes any one character, "*" skips ahead to the first occurrence of the
// mask's next character (never to a later one), anything else (brackets too)
// must equal the text's character.  Letters compare ignoring case, because the
// mask edit lower-cases what is typed while servers name channels in upper case.
bool MatchWildcard(std::string_view mask, std::string_view text);

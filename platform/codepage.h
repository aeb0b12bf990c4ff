// Conversion between the Windows-1252 ANSI code page, in which the settings calls
// take and return text, and UTF-8.
#pragma once

#include <string>
#include <string_view>

std::string ansiToUtf8(std::string_view ansi);
// Characters that the code page lacks, and bytes that are no valid UTF-8, become '?'.
std::string utf8ToAnsi(std::string_view utf8);

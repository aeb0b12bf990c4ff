// One place for the re-entrant forms of the C calls whose classic versions keep
// their result in shared static storage (gmtime, localtime, strtok).
#pragma once

#include <cstring>
#include <ctime>

// Broken-down UTC time of whole epoch seconds; false when it cannot be represented.
inline bool utcTime(long long epochSeconds, std::tm* out)
{
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    return gmtime_r(&t, out) != nullptr;
}

// Broken-down local time of whole epoch seconds; false when it cannot be represented.
inline bool localTime(long long epochSeconds, std::tm* out)
{
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    return localtime_r(&t, out) != nullptr;
}

// strtok with the position kept by the caller in *state.
inline char* splitToken(char* text, const char* separators, char** state)
{
    return strtok_r(text, separators, state);
}

// Colour references (0x00BBGGRR) of the display's pictures beyond the shared ones.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kNavy = 0x00800000;          // band background (0, 0, 128)
inline constexpr std::uint32_t kGapBlue = 0x00C00000;       // parts without data (0, 0, 192)
inline constexpr std::uint32_t kOverviewBlue = 0x00FF0000;  // overview background (0, 0, 255)

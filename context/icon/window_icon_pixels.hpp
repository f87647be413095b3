#pragma once

// The default window icon's pixels, decoded at build time from
// icons/32x32.png: 32 x 32, RGBA, straight alpha, rows top to bottom.

#include <array>
#include <cstdint>

namespace orv {

inline constexpr unsigned window_icon_width = 32;
inline constexpr unsigned window_icon_height = 32;
extern const std::array<std::uint8_t, window_icon_width * window_icon_height * 4> window_icon_rgba;

}  // namespace orv

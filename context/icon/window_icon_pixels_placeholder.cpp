// PLACEHOLDER until the build decodes icons/32x32.png.
#include "context/icon/window_icon_pixels.hpp"

namespace orv {
const std::array<std::uint8_t, window_icon_width * window_icon_height * 4> window_icon_rgba{};
}

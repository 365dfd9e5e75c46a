// The window's geometry: its default size for a screen, the 4:3 area inside
// any size, and the whole-pixel magnification before filtering.
#include <algorithm>
#include <cstdint>

#include "platform/window/window.h"

namespace treize {

namespace {

// Room left above the window for a title bar when the default size is chosen.
constexpr int title_bar_allowance = 48;

}  // namespace

Size default_window_size(Size usable) {
    const int k = std::max(1, std::min(usable.width / 320, (usable.height - title_bar_allowance) / 240));
    return {320 * k, 240 * k};
}

Box letterbox(Size output) {
    const std::int64_t w = output.width, h = output.height;
    if (w * 3 > h * 4) {
        const int width = static_cast<int>(h * 4 / 3);
        return {static_cast<int>((w - width) / 2), 0, width, static_cast<int>(h)};
    }
    const int height = static_cast<int>(w * 3 / 4);
    return {0, static_cast<int>((h - height) / 2), static_cast<int>(w), height};
}

Size prescale_factors(Size box) {
    return {std::max(1, box.width / screen_width), std::max(1, box.height / screen_height)};
}

}  // namespace treize

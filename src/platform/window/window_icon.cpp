#include "platform/window/window_icon.h"

#include <algorithm>

namespace treize {

namespace {

// The digits 1 and 3, three cells wide and five tall, with one cell between them.
constexpr const char* mark_rows[5] = {
    ".X.-XXX", "XX.-..X", ".X.-.XX", ".X.-..X", "XXX-XXX",
};
constexpr int mark_width = 7, mark_height = 5;

constexpr std::uint32_t opaque(int r, int g, int b) {
    return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

// The VGA's default blue and magenta, top to bottom, and its bright yellow.
constexpr int top[3] = {0x00, 0x00, 0xAA}, bottom[3] = {0xAA, 0x00, 0xAA};
constexpr std::uint32_t digit = opaque(0xFF, 0xFF, 0x55), shadow = opaque(0x00, 0x00, 0x00);

}  // namespace

std::vector<std::uint32_t> window_icon(int size) {
    // Whole pixels per cell, so every stroke is sharp: 2 at 16 and 22, 3 at 24, 4 at 32.
    const int cell = std::max(1, (size - 2) / mark_width);
    const int left = (size - cell * mark_width) / 2, upper = (size - cell * mark_height) / 2;
    const int radius = cell;
    const auto inked = [&](int x, int y) {
        if (x < left || y < upper) return false;
        const int col = (x - left) / cell, row = (y - upper) / cell;
        return col < mark_width && row < mark_height && mark_rows[row][col] == 'X';
    };
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Rounded corners: outside the quarter circle of each corner is clear.
            const int cx = std::min(x, size - 1 - x), cy = std::min(y, size - 1 - y);
            if (cx < radius && cy < radius) {
                const double dx = radius - cx - 0.5, dy = radius - cy - 0.5;
                if (dx * dx + dy * dy > radius * radius) continue;
            }
            std::uint32_t& out = pixels[static_cast<std::size_t>(y) * size + x];
            const int shift = std::max(1, cell / 2);
            if (inked(x, y))
                out = digit;
            else if (inked(x - shift, y - shift))
                out = shadow;
            else {
                const int t = size > 1 ? y * 255 / (size - 1) : 0;
                out = opaque((top[0] * (255 - t) + bottom[0] * t) / 255, (top[1] * (255 - t) + bottom[1] * t) / 255,
                             (top[2] * (255 - t) + bottom[2] * t) / 255);
            }
        }
    return pixels;
}

}  // namespace treize

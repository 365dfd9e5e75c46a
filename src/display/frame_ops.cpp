#include "display/frame_ops.h"

#include <algorithm>
#include <cstring>

#include "frame/clock.h"
#include "frame/machine.h"

namespace treize {

void copy_frame(Frame& destination, const Frame& source) {
    charge(Cost::copy_frame);
    std::memcpy(destination.data(), source.data(), screen_bytes);
}

void clear_frame(Frame& frame) {
    charge(Cost::clear_frame);
    std::memset(frame.data(), 0, screen_bytes);
}

void remap_frame(Frame& frame, const std::array<std::uint8_t, 256>& table) {
    charge(Cost::remap_frame);
    for (std::uint8_t& v : frame) v = table[v];
}

void blit_keyed(const Frame& source, std::int32_t source_x, std::int32_t source_y,
                std::int32_t width, std::int32_t height, Frame& destination,
                std::int32_t destination_x, std::int32_t destination_y, std::int32_t key) {
    charge(Cost::blit_keyed_call);
    // Clip the rectangle so that both its source and its destination lie inside
    // the 320 x 200 area; 64-bit arithmetic keeps extreme arguments from wrapping.
    std::int64_t sx = source_x, sy = source_y, dx = destination_x, dy = destination_y;
    std::int64_t w = width, h = height;
    const auto clip_start = [&](std::int64_t& a, std::int64_t& b, std::int64_t& extent) {
        const std::int64_t skip = std::max<std::int64_t>({0, -a, -b});
        a += skip;
        b += skip;
        extent -= skip;
    };
    clip_start(sx, dx, w);
    clip_start(sy, dy, h);
    w = std::min({w, screen_width - sx, screen_width - dx});
    h = std::min({h, screen_height - sy, screen_height - dy});
    if (w <= 0 || h <= 0) return;
    charge(Cost::blit_keyed_pixel, w * h);

    const auto key_colour = static_cast<std::uint8_t>(key);
    for (std::int64_t i = 0; i < h; ++i) {
        const std::uint8_t* from = source.data() + (sy + i) * screen_width + sx;
        std::uint8_t* to = destination.data() + (dy + i) * screen_width + dx;
        for (std::int64_t j = 0; j < w; ++j) {
            const std::uint8_t v = from[j];
            to[j] = v != key_colour ? v : to[j];
        }
    }
}

}  // namespace treize

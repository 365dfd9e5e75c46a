#include "display/frame_ops.h"

#include <algorithm>
#include <cstring>

#include "machine/clock.h"
#include "machine/machine.h"

namespace treize {

namespace {

// Separate buffers, so the compiler may test and store many pixels at a time.
void keyed_row(const std::uint8_t* __restrict from, std::uint8_t* __restrict to, std::int64_t width,
               std::uint8_t key) {
    for (std::int64_t j = 0; j < width; ++j) to[j] = from[j] != key ? from[j] : to[j];
}

}  // namespace

FramePtr take_frame() { return std::make_unique<Frame>(); }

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

void frame_ops_detail::charge_remap_frame() { charge(Cost::remap_frame); }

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
    for (std::int64_t i = 0; i < h; ++i)
        keyed_row(source.data() + (sy + i) * screen_width + sx, destination.data() + (dy + i) * screen_width + dx,
                  w, key_colour);
}

}  // namespace treize

// Operations on off-screen Frames alone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "machine/vga.h"

namespace treize {

// A Frame taken from the heap; its contents are undefined until filled.
using FramePtr = std::unique_ptr<Frame>;
FramePtr take_frame();

void copy_frame(Frame& destination, const Frame& source);
void clear_frame(Frame& frame);
// Rewrites every byte v of the Frame as table[v].
void remap_frame(Frame& frame, const std::array<std::uint8_t, 256>& table);

namespace frame_ops_detail {
void charge_remap_frame();
}

// Rewrites every byte v of the Frame as rule(v), at the same price. A rule
// written as branch-free arithmetic on one byte is inlined here and runs on
// whole vectors, several times faster than a table lookup per byte.
template <class Rule>
    requires std::is_invocable_r_v<std::uint8_t, Rule, std::uint8_t>
void remap_frame(Frame& frame, Rule rule) {
    frame_ops_detail::charge_remap_frame();
    for (std::uint8_t& v : frame) v = rule(v);
}

// Copies the width x height rectangle at (source_x, source_y) to (destination_x,
// destination_y), leaving out source pixels equal to the low 8 bits of key.
// Rectangles reaching outside either Frame are clipped to it. The two Frames
// are distinct (every caller copies a sprite or picture into another Frame).
void blit_keyed(const Frame& source, std::int32_t source_x, std::int32_t source_y,
                std::int32_t width, std::int32_t height, Frame& destination,
                std::int32_t destination_x, std::int32_t destination_y, std::int32_t key);

}  // namespace treize

// Operations on off-screen Frames alone.
#pragma once

#include <array>
#include <cstdint>

#include "display/vga.h"

namespace treize {

void copy_frame(Frame& destination, const Frame& source);
void clear_frame(Frame& frame);
// Rewrites every byte v of the Frame as table[v].
void remap_frame(Frame& frame, const std::array<std::uint8_t, 256>& table);
// Copies the width x height rectangle at (source_x, source_y) to (destination_x,
// destination_y), leaving out source pixels equal to the low 8 bits of key.
// Rectangles reaching outside either Frame are clipped to it.
void blit_keyed(const Frame& source, std::int32_t source_x, std::int32_t source_y,
                std::int32_t width, std::int32_t height, Frame& destination,
                std::int32_t destination_x, std::int32_t destination_y, std::int32_t key);

}  // namespace treize

// The sun intro: eight sun sprites swinging in mirrored pairs over a background.
#pragma once

#include <array>
#include <cstdint>

#include "machine/vga.h"

namespace treize {

// The four phases, 32-bit as the scene keeps them.
using SunPhases = std::array<float, 4>;

struct SpritePlace {
    std::int32_t x;
    std::int32_t y;
};

// Top-left corners of the two sprites of one phase.
SpritePlace direct_sun_place(float phase);
SpritePlace mirrored_sun_place(float phase);

// One frame: the background into `work`, then the eight sprites of `sun`'s
// 40 x 50 corner, pair by pair, the mirrored one of each pair over the direct one.
void compose_sun_frame(Frame& work, const Frame& background, const Frame& sun, std::uint8_t key,
                       const SunPhases& phases);

// The phases after one frame.
void advance_sun_phases(SunPhases& phases);

}  // namespace treize

// The closing fountain: particles drawn over a canvas whose trails fade through
// a red, a green and a blue ramp, with a picture of text laid over it.
#pragma once

#include <cstdint>
#include <memory>

#include "machine/vga.h"
#include "scenes/particles.h"

namespace treize {

// The fountain between two bursts: all it needs to go on from there. The
// picture of text, read once, is shared by every copy a checkpoint keeps; it
// is null outside the scene.
struct FountainRun {
    Frame canvas{};
    std::shared_ptr<const Frame> text;
    std::uint8_t key = 0;
    ParticleSet fixed_set{};
    ParticleSet roaming_set{};
    std::int32_t frame_counter = 0;
};
extern FountainRun fountain_run;

// Lowers the brightness of every byte within its ramp: 0..63 by a sixteenth,
// 64..127 and 128..255 by 4 levels, never below the ramp's black.
void fade_trails(Frame& frame);

// x and y in fountain coordinates; bytes outside the Frame are not written. The
// cross's side pixels are memory neighbours, so column 319's right-hand pixel
// lands in column 0 of the row below.
void plot_dot(std::int32_t x, std::int32_t y, std::int32_t colour, Frame& frame);
void plot_cross(std::int32_t x, std::int32_t y, std::int32_t colour, Frame& frame);

// Lays rows 60..159, columns 1..319 of the picture over canvas columns 0..318,
// rows `row`..`row` + 99, leaving out the picture's pixels of the key colour.
void lay_text(const Frame& text, Frame& canvas, std::int32_t row, std::uint8_t key);

// Plots the particle where it stands: a cross for kind 1, a dot otherwise.
void draw_particle(const Particle& particle, Frame& frame);

}  // namespace treize

// The pixel outlines of the shape scenes (a diamond, a heart, an arrow), the
// tables that hold them while a scene runs, the heading that the walking scenes
// share, and the rules those scenes have in common. Only the pixel-shape scenes
// and their tests use any of this.
#pragma once

#include <array>
#include <cstdint>

#include "machine/extended.h"

namespace treize {

// One pixel of an outline as a scene holds it.
struct ShapePoint {
    std::int32_t x;
    std::int32_t y;
    std::int32_t colour;  // the colour last given; only its low 8 bits reach the screen
};

// One pixel of an outline relative to the outline's top-left corner, y downward.
struct OutlinePoint {
    std::int32_t x;
    std::int32_t y;
};

// The walking scenes move and test points one after another, so the order of
// each outline is part of what the scenes draw.
extern const std::array<OutlinePoint, 8> diamond_outline;   // clockwise from the top corner
extern const std::array<OutlinePoint, 16> heart_outline;    // clockwise from the left lobe's top
extern const std::array<OutlinePoint, 12> arrow_outline;    // row by row from the top

// run_five_diamonds holds five diamonds in shape_points: group k is entries 8k..8k+7.
inline constexpr std::int32_t diamond_group_count = 5;
inline constexpr std::int32_t diamond_group_size = 8;

extern std::array<ShapePoint, 40> shape_points;
extern std::array<ShapePoint, 12> arrow_points;
// 0..358 whenever a scene reads it: whole degrees for run_drifting_diamond,
// radians taken as they are for the other walking scenes.
extern std::int32_t shape_heading;
// The frame the wandering diamonds are at, 0 when one starts: their routines
// that go on take them on from there.
extern std::int32_t wandering_frame;

// These write x and y only, never a colour field.
void init_centre_diamond();     // entries 0..7: the diamond moved by (160, 100)
void restart_centre_diamond();  // a new heading, then init_centre_diamond
void init_origin_diamond();     // entries 0..7: the diamond as listed
void init_heart();              // entries 0..15: the heart as listed
void init_arrow();              // arrow_points: the arrow as listed
void restart_group_diamond(std::int32_t k);  // a new heading, then group k := the diamond as listed
void offset_group(std::int32_t k, std::int32_t dx, std::int32_t dy);

// The next value of the scene generator reduced to 0..n-1 (n > 0).
std::int32_t draw(std::int32_t n);
// The one colour of every point a frame draws: 0..49 of the display's default
// palette, where 0 is black.
std::int32_t draw_frame_colour();
// The walking scenes keep a one-pixel margin on every side of the screen.
bool is_inside(const ShapePoint& point);

// A heading in whole degrees as run_drifting_diamond reads it. Each coordinate
// is added to the cosine (or sine) in extended precision before it is
// truncated: a tiny negative cosine still takes a whole coordinate one lower.
struct DriftStep {
    Extended cosine;
    Extended sine;
};
DriftStep drift_step(std::int32_t heading_degrees);
void drift_point(ShapePoint& point, const DriftStep& step);

// A heading taken as radians, as the wandering diamonds read it: a diagonal
// step of 4 pixels that follows only the signs of the cosine and sine.
struct DiagonalStep {
    std::int32_t dx;
    std::int32_t dy;
};
DiagonalStep diagonal_step(std::int32_t heading_radians);

}  // namespace treize

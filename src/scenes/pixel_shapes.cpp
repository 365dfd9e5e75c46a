/*
 * Places pixel outlines in shared tables and supplies the random draws and step rules that move
 * them. A scene first has an outline copied into shape_points or arrow_points, then shifts those
 * entries in place, so each move builds on the last. The restart functions also replace
 * shape_heading, the single heading that all groups share.
 */
#include "scenes/pixel_shapes.h"

#include <cassert>
#include <span>

#include "machine/services.h"

namespace treize {

const std::array<OutlinePoint, 8> diamond_outline = {{
    {2, 0}, {3, 1}, {4, 2}, {3, 3}, {2, 4}, {1, 3}, {0, 2}, {1, 1},
}};

const std::array<OutlinePoint, 16> heart_outline = {{
    {1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 0}, {6, 1}, {6, 2}, {6, 3},
    {5, 4}, {4, 5}, {3, 6}, {2, 5}, {1, 4}, {0, 3}, {0, 2}, {0, 1},
}};

const std::array<OutlinePoint, 12> arrow_outline = {{
    {2, 0}, {3, 0}, {4, 0}, {5, 0}, {4, 1}, {5, 1},
    {3, 2}, {5, 2}, {2, 3}, {5, 3}, {1, 4}, {0, 5},
}};

std::array<ShapePoint, 40> shape_points{};
std::array<ShapePoint, 12> arrow_points{};
std::int32_t shape_heading = 0;
std::int32_t wandering_frame = 0;

namespace {

// The span must hold at least N entries, as its indexing is not checked.
template <std::size_t N>
void place_outline(std::span<ShapePoint> points, const std::array<OutlinePoint, N>& outline,
                   std::int32_t dx, std::int32_t dy) {
    for (std::size_t i = 0; i < N; ++i) {
        points[i].x = outline[i].x + dx;
        points[i].y = outline[i].y + dy;
    }
}

// Group 3 is entries 24..31. k must be 0..4.
std::span<ShapePoint> diamond_group(std::int32_t k) {
    assert(k >= 0 && k < diamond_group_count);
    return std::span(shape_points)
        .subspan(static_cast<std::size_t>(k * diamond_group_size), diamond_group_size);
}

}  // namespace

// The outline's top-left corner goes to (160, 100), so the diamond covers 160..164 by 100..104.
void init_centre_diamond() { place_outline(shape_points, diamond_outline, 160, 100); }

void restart_centre_diamond() {
    shape_heading = draw(359);
    init_centre_diamond();
}

void init_origin_diamond() { place_outline(shape_points, diamond_outline, 0, 0); }

// Sixteen entries, so this overwrites diamond groups 0 and 1.
void init_heart() { place_outline(shape_points, heart_outline, 0, 0); }

void init_arrow() { place_outline(arrow_points, arrow_outline, 0, 0); }

void restart_group_diamond(std::int32_t k) {
    shape_heading = draw(359);
    place_outline(diamond_group(k), diamond_outline, 0, 0);
}

void offset_group(std::int32_t k, std::int32_t dx, std::int32_t dy) {
    for (ShapePoint& point : diamond_group(k)) {
        point.x += dx;
        point.y += dy;
    }
}

std::int32_t draw(std::int32_t n) { return rand() % n; }

std::int32_t draw_frame_colour() { return draw(50); }

bool is_inside(const ShapePoint& point) {
    return point.x >= 1 && point.x <= 318 && point.y >= 1 && point.y <= 198;
}

DriftStep drift_step(std::int32_t heading_degrees) {
    const Extended angle = degrees_to_radians(heading_degrees);
    return {cos(angle), sin(angle)};
}

// Truncation toward zero makes the drift uneven: from x = 100, a cosine of 0.5 gives 100.5 and
// stays at 100, while -0.5 gives 99.5 and moves to 99.
void drift_point(ShapePoint& point, const DriftStep& step) {
    point.x = trunc_to_int(to_extended(point.x) + step.cosine);
    point.y = trunc_to_int(to_extended(point.y) + step.sine);
}

// Heading 2 has a negative cosine and a positive sine, giving {-4, 4}. A zero counts as negative:
// heading 0 gives {4, -4}.
DiagonalStep diagonal_step(std::int32_t heading_radians) {
    const double angle = heading_radians;
    return {cos(angle) > 0 ? 4 : -4, sin(angle) > 0 ? 4 : -4};
}

}  // namespace treize

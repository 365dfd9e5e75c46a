#include <span>

#include "display/display.h"
#include "machine/services.h"
#include "scenes/pixel_shapes.h"
#include "scenes/scenes.h"

namespace treize {

namespace {

constexpr int stamp_frames = 1000;

// The offsets' ranges keep every point of a stamp on the screen, so no test is
// needed. The outline's routine puts it back in place after each frame, so
// offsets never add up.
void stamp(std::span<ShapePoint> outline, std::int32_t dx, std::int32_t dy, std::int32_t colour) {
    for (ShapePoint& point : outline) {
        point.colour = colour;
        point.y += dy;
        point.x += dx;
        put_pixel(point.x, point.y, static_cast<std::uint8_t>(colour));
    }
}

std::span<ShapePoint> diamond() { return std::span(shape_points).first(diamond_outline.size()); }
std::span<ShapePoint> heart() { return std::span(shape_points).first(heart_outline.size()); }

}  // namespace

void run_diamond_stamps() {
    init_origin_diamond();
    for (int frame = 0; frame < stamp_frames; ++frame) {
        const std::int32_t colour = draw_frame_colour();
        const std::int32_t dx = draw(314);
        const std::int32_t dy = draw(194);
        stamp(diamond(), dx, dy, colour);
        init_origin_diamond();
        wait_ms(1);
    }
}

void run_heart_stamps() {
    init_heart();
    for (int frame = 0; frame < stamp_frames; ++frame) {
        const std::int32_t colour = draw_frame_colour();
        const std::int32_t dx = draw(312);
        const std::int32_t dy = draw(192);
        stamp(heart(), dx, dy, colour);
        init_heart();
        wait_ms(10);
    }
}

void run_heart_and_arrow_stamps() {
    init_heart();
    init_arrow();
    for (int frame = 0; frame < stamp_frames; ++frame) {
        const std::int32_t colour = draw_frame_colour();
        const std::int32_t heart_dx = draw(311) + 1;
        const std::int32_t heart_dy = draw(191) + 1;
        stamp(heart(), heart_dx, heart_dy, colour);
        // The arrow's offsets are drawn only after the heart is on the screen.
        const std::int32_t arrow_dx = draw(312);
        const std::int32_t arrow_dy = draw(192);
        stamp(arrow_points, arrow_dx, arrow_dy, colour);
        init_heart();
        init_arrow();
        wait_ms(5);
    }
}

}  // namespace treize

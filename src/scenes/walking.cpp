#include <array>

#include "display/display.h"
#include "machine/services.h"
#include "scenes/pixel_shapes.h"
#include "scenes/scenes.h"

namespace treize {

namespace {

constexpr int drifting_frames = 1000;
constexpr int wandering_frames = 500000;
constexpr int paced_wandering_frames = 3000;
constexpr int five_diamond_frames = 1000;

struct GroupHome {
    std::int32_t dx;
    std::int32_t dy;
};

constexpr std::array<GroupHome, diamond_group_count> group_homes = {{
    {160, 75}, {56, 21}, {251, 12}, {23, 180}, {5, 5},
}};

// The frame's step is fixed before any point moves, so a restart in mid-frame
// steers nothing: the later points of that frame move one step away from their
// restarted places and the diamond keeps that split shape until its next restart.
// It goes on from the frame wandering_frame stands at: each frame's start is a
// re-entry point.
void go_on_wandering(int frames, std::uint32_t wait_after_frame) {
    for (; wandering_frame < frames; ++wandering_frame) {
        reentry_point();
        const std::int32_t colour = draw_frame_colour();
        const DiagonalStep step = diagonal_step(shape_heading);
        for (std::size_t i = 0; i < diamond_outline.size(); ++i) {
            ShapePoint& point = shape_points[i];
            point.x += step.dx;
            point.y += step.dy;
            point.colour = colour;
            if (is_inside(point))
                put_pixel(point.x, point.y, static_cast<std::uint8_t>(colour));
            else
                restart_centre_diamond();
        }
        shape_heading = draw(359);
        if (wait_after_frame > 0) wait_ms(wait_after_frame);
    }
}

void run_wandering(int frames, std::uint32_t wait_after_frame) {
    restart_centre_diamond();
    wandering_frame = 0;
    go_on_wandering(frames, wait_after_frame);
}

void offset_group_home(std::int32_t k) {
    const GroupHome& home = group_homes[static_cast<std::size_t>(k)];
    offset_group(k, home.dx, home.dy);
}

}  // namespace

void run_drifting_diamond() {
    srand(static_cast<std::uint32_t>(time(nullptr)));
    init_centre_diamond();
    shape_heading = 90;
    for (int frame = 0; frame < drifting_frames; ++frame) {
        const std::int32_t colour = draw_frame_colour();
        // The heading holds for the whole point loop: one cosine and one sine serve every point.
        const DriftStep step = drift_step(shape_heading);
        bool left = false;
        for (std::size_t i = 0; i < diamond_outline.size() && !left; ++i) {
            ShapePoint& point = shape_points[i];
            drift_point(point, step);
            point.colour = colour;
            if (is_inside(point))
                put_pixel(point.x, point.y, static_cast<std::uint8_t>(colour));
            else
                left = true;
        }
        if (left) {
            shape_heading = draw(359);
            init_centre_diamond();
        }
        wait_ms(1);
    }
}

void run_wandering_diamond() { run_wandering(wandering_frames, 0); }
void go_on_wandering_diamond() { go_on_wandering(wandering_frames, 0); }

void run_paced_wandering_diamond() { run_wandering(paced_wandering_frames, 5); }
void go_on_paced_wandering_diamond() { go_on_wandering(paced_wandering_frames, 5); }

void run_five_diamonds() {
    for (std::int32_t k = 0; k < diamond_group_count; ++k) restart_group_diamond(k);
    for (std::int32_t k = 0; k < diamond_group_count; ++k) offset_group_home(k);
    for (int frame = 0; frame < five_diamond_frames; ++frame) {
        fill_screen(0);
        const std::int32_t colour = draw_frame_colour();
        const DiagonalStep step = diagonal_step(shape_heading);
        // Point j of every diamond before point j + 1 of any.
        for (std::int32_t j = 0; j < diamond_group_size; ++j) {
            for (std::int32_t k = 0; k < diamond_group_count; ++k) {
                ShapePoint& point = shape_points[static_cast<std::size_t>(k * diamond_group_size + j)];
                point.x += step.dx;
                point.y += step.dy;
                point.colour = colour;
                if (is_inside(point)) {
                    put_pixel(point.x, point.y, static_cast<std::uint8_t>(colour));
                } else {
                    restart_group_diamond(k);
                    offset_group_home(k);
                }
            }
        }
        shape_heading = draw(359);
        wait_ms(10);
    }
}

}  // namespace treize

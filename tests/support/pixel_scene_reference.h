// Reference models of the seven pixel-shape scenes for the tests: each frame
// restated from what it must draw, with a generator of its own and the steps
// taken from the headings' tables (not from the trigonometry the scenes use).
// Also runs a scene on a test machine over a screen primed with a colour that
// no scene draws, so that every pixel a scene writes shows.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "display/display.h"
#include "machine/services.h"
#include "scenes/pixel_shapes.h"
#include "support/test_machine.h"

namespace treize::testing {

// No scene colour is above 49.
inline constexpr std::uint8_t unwritten = 255;

using Screen = std::array<std::uint8_t, 64000>;

inline Screen unwritten_screen() {
    Screen screen;
    screen.fill(unwritten);
    return screen;
}

// A reference screen as the scene leaves it in the run, where it starts on colour 0.
inline Screen on_black(Screen screen) {
    std::replace(screen.begin(), screen.end(), unwritten, std::uint8_t{0});
    return screen;
}

// The scene generator as it must behave: a 64-bit LCG, bits 21..51 of the new state.
struct ReferenceGenerator {
    explicit ReferenceGenerator(std::uint32_t seed) : state(seed) {}
    std::int32_t next() {
        state = state * 6364136223846793005ULL + 1;
        ++draws;
        return static_cast<std::int32_t>((state >> 21) & 0x7fffffff);
    }
    std::int32_t draw(std::int32_t n) { return next() % n; }
    std::uint64_t state;
    std::int64_t draws = 0;
};

struct Point {
    std::int32_t x;
    std::int32_t y;
    bool operator==(const Point&) const = default;
};

inline void plot(Screen& screen, Point p, std::int32_t colour) {
    screen.at(static_cast<std::size_t>(p.y * 320 + p.x)) = static_cast<std::uint8_t>(colour);
}

inline bool inside(Point p) { return p.x >= 1 && p.x <= 318 && p.y >= 1 && p.y <= 198; }

template <std::size_t N>
std::vector<Point> outline_at(const std::array<OutlinePoint, N>& outline, std::int32_t dx, std::int32_t dy) {
    std::vector<Point> points;
    for (const OutlinePoint& p : outline) points.push_back({p.x + dx, p.y + dy});
    return points;
}

// The headings read as whole degrees, as a table of their movement.
inline Point degree_step(std::int32_t heading) {
    if (heading == 0) return {1, 0};
    if (heading < 90) return {0, 0};
    if (heading == 90) return {0, 1};
    if (heading <= 180) return {-1, 0};
    if (heading <= 270) return {-1, -1};
    return {0, -1};
}

// The headings taken as radians: the step follows the quadrant of the angle,
// found by reducing it modulo a full turn (the margins are wide, 3e-5 at least).
inline Point radian_step(std::int32_t heading) {
    const double turn = 2 * std::numbers::pi;
    const double r = std::fmod(static_cast<double>(heading), turn);
    const bool cos_positive = r < turn / 4 || r > 3 * turn / 4;
    const bool sin_positive = r > 0 && r < turn / 2;
    return {cos_positive ? 4 : -4, sin_positive ? 4 : -4};
}

struct Restart {
    int frame;
    std::int32_t point;    // the number of the point that left
    std::int32_t group;    // run_five_diamonds only
    std::int32_t heading;  // the heading the restart drew
};

struct ReferenceRun {
    Screen screen = unwritten_screen();
    std::vector<Point> points;  // where the outline's points stand at the end
    std::int32_t heading = 0;
    std::vector<Restart> restarts;  // those made during frames
};

// The three stamping scenes (0, 1, 2 in run order): per frame, the colour and
// the points stamped, in order.
struct Stamp {
    std::int32_t colour;
    std::vector<Point> points;
};

inline std::vector<Stamp> reference_stamps(ReferenceGenerator& gen, int scene) {
    std::vector<Stamp> frames;
    for (int frame = 0; frame < 1000; ++frame) {
        Stamp stamp{gen.draw(50), {}};
        if (scene == 0) {
            const std::int32_t dx = gen.draw(314), dy = gen.draw(194);
            stamp.points = outline_at(diamond_outline, dx, dy);
        } else if (scene == 1) {
            const std::int32_t dx = gen.draw(312), dy = gen.draw(192);
            stamp.points = outline_at(heart_outline, dx, dy);
        } else {
            const std::int32_t dx = gen.draw(311) + 1, dy = gen.draw(191) + 1;
            stamp.points = outline_at(heart_outline, dx, dy);
            const std::int32_t ax = gen.draw(312), ay = gen.draw(192);
            const std::vector<Point> arrow = outline_at(arrow_outline, ax, ay);
            stamp.points.insert(stamp.points.end(), arrow.begin(), arrow.end());
        }
        frames.push_back(stamp);
    }
    return frames;
}

inline Screen stamped_screen(const std::vector<Stamp>& frames) {
    Screen screen = unwritten_screen();
    for (const Stamp& stamp : frames)
        for (Point p : stamp.points) plot(screen, p, stamp.colour);
    return screen;
}

inline ReferenceRun reference_drifting(ReferenceGenerator& gen) {
    ReferenceRun run;
    run.points = outline_at(diamond_outline, 160, 100);
    run.heading = 90;
    for (int frame = 0; frame < 1000; ++frame) {
        const std::int32_t colour = gen.draw(50);
        const Point step = degree_step(run.heading);
        for (std::int32_t i = 0; i < 8; ++i) {
            Point& p = run.points[static_cast<std::size_t>(i)];
            p = {p.x + step.x, p.y + step.y};
            if (!inside(p)) {
                run.heading = gen.draw(359);
                run.restarts.push_back({frame, i, 0, run.heading});
                run.points = outline_at(diamond_outline, 160, 100);
                break;
            }
            plot(run.screen, p, colour);
        }
    }
    return run;
}

inline ReferenceRun reference_wandering(ReferenceGenerator& gen, int frames) {
    ReferenceRun run;
    auto restart = [&](int frame, std::int32_t point) {
        run.heading = gen.draw(359);
        if (frame >= 0) run.restarts.push_back({frame, point, 0, run.heading});
        run.points = outline_at(diamond_outline, 160, 100);
    };
    restart(-1, -1);
    for (int frame = 0; frame < frames; ++frame) {
        const std::int32_t colour = gen.draw(50);
        const Point step = radian_step(run.heading);
        for (std::int32_t i = 0; i < 8; ++i) {
            Point& p = run.points[static_cast<std::size_t>(i)];
            p = {p.x + step.x, p.y + step.y};
            if (inside(p))
                plot(run.screen, p, colour);
            else
                restart(frame, i);
        }
        run.heading = gen.draw(359);
    }
    return run;
}

inline constexpr std::array<Point, 5> group_homes = {{{160, 75}, {56, 21}, {251, 12}, {23, 180}, {5, 5}}};

inline ReferenceRun reference_five_diamonds(ReferenceGenerator& gen) {
    ReferenceRun run;
    std::array<std::vector<Point>, 5> groups;
    for (std::size_t k = 0; k < 5; ++k) run.heading = gen.draw(359);
    for (std::size_t k = 0; k < 5; ++k) groups[k] = outline_at(diamond_outline, group_homes[k].x, group_homes[k].y);
    for (int frame = 0; frame < 1000; ++frame) {
        run.screen.fill(0);
        const std::int32_t colour = gen.draw(50);
        const Point step = radian_step(run.heading);
        for (std::size_t j = 0; j < 8; ++j) {
            for (std::size_t k = 0; k < 5; ++k) {
                Point& p = groups[k][j];
                p = {p.x + step.x, p.y + step.y};
                if (inside(p)) {
                    plot(run.screen, p, colour);
                } else {
                    run.restarts.push_back({frame, static_cast<std::int32_t>(j), static_cast<std::int32_t>(k),
                                            gen.draw(359)});
                    groups[k] = outline_at(diamond_outline, group_homes[k].x, group_homes[k].y);
                }
            }
        }
        run.heading = gen.draw(359);
    }
    for (const auto& group : groups) run.points.insert(run.points.end(), group.begin(), group.end());
    return run;
}

// What a scene left behind when it ran on a test machine.
struct SceneResult {
    Screen screen;
    std::vector<Point> points;  // the first `point_count` entries of shape_points
    std::int32_t heading;
    std::int64_t draws;
};

// Runs `scene` on a fresh machine whose time of day is `seed`, with the
// generator seeded by it as well (the scenes after the first do not seed it).
inline SceneResult run_on_unwritten_screen(void (*scene)(), std::uint32_t seed, std::size_t point_count) {
    MachineOptions options = TestMachine::default_options();
    options.seed = seed;
    TestMachine test(options);
    set_graphics_mode();
    fill_screen(unwritten);
    srand(seed);
    test.machine.rand_draws = 0;
    scene();
    SceneResult result{test.machine.vga.screen, {}, shape_heading, test.machine.rand_draws};
    for (std::size_t i = 0; i < point_count; ++i) result.points.push_back({shape_points[i].x, shape_points[i].y});
    return result;
}

inline bool border_unwritten(const Screen& screen) {
    for (int x = 0; x < 320; ++x)
        if (screen[static_cast<std::size_t>(x)] != unwritten || screen[static_cast<std::size_t>(199 * 320 + x)] != unwritten)
            return false;
    for (int y = 0; y < 200; ++y)
        if (screen[static_cast<std::size_t>(y * 320)] != unwritten || screen[static_cast<std::size_t>(y * 320 + 319)] != unwritten)
            return false;
    return true;
}

}  // namespace treize::testing

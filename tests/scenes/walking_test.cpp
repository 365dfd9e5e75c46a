#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "support/pixel_scene_reference.h"
#include "scenes/pixel_shapes.h"
#include "scenes/scenes.h"

namespace treize {
namespace {

using namespace treize::testing;

std::int32_t pixel(const Screen& screen, std::int32_t x, std::int32_t y) {
    return screen[static_cast<std::size_t>(y * 320 + x)];
}

// The seeds are chosen for the headings that their restarts draw (the
// reference run says which); the scene must draw exactly what the reference does.
TEST(DriftingDiamond, MovesAsItsHeadingsSay) {
    struct Case {
        std::uint32_t seed;
        std::int32_t heading;  // one heading that a restart draws
    };
    const Case cases[] = {
        {88, 0},    // right
        {78, 90},   // down again
        {78, 180},  // left
        {186, 270}, // up and to the left
        {6, 312},   // up
        {3, 89},    // standing still to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "seed " << c.seed);
        ReferenceGenerator gen(c.seed);
        const ReferenceRun expected = reference_drifting(gen);
        ASSERT_TRUE(std::any_of(expected.restarts.begin(), expected.restarts.end(),
                                [&](const Restart& r) { return r.heading == c.heading; }));

        const SceneResult result = run_on_unwritten_screen(run_drifting_diamond, c.seed, 8);
        EXPECT_EQ(result.screen, expected.screen);
        EXPECT_EQ(result.points, expected.points);
        EXPECT_EQ(result.heading, expected.heading);
        EXPECT_EQ(result.draws, 1000 + static_cast<std::int64_t>(expected.restarts.size()));
        EXPECT_TRUE(border_unwritten(result.screen));
    }
}

TEST(DriftingDiamond, SeedsItselfFromTheTimeOfDay) {
    // run_on_unwritten_screen seeds the generator too; a scene that did not
    // seed would go on from there, so seed it differently here first.
    MachineOptions options = TestMachine::default_options();
    options.seed = 3;
    TestMachine test(options);
    set_graphics_mode();
    srand(12345);
    run_drifting_diamond();
    ReferenceGenerator gen(3);
    EXPECT_EQ(test.machine.vga.screen, on_black(reference_drifting(gen).screen));
}

// Heading 90 takes the diamond straight down. In frame 95 its bottom point
// (162, 104 at the start) would reach row 199: points 0 to 3 are drawn a row
// lower, point 4 is not drawn and points 5 to 7 stay where frame 94 drew them.
// Seed 3 then draws heading 89, so the diamond stands at the centre to the end
// and the trail below it stays as frame 95 left it.
TEST(DriftingDiamond, NinetyFifthFrameAtHeadingNinety) {
    const std::uint32_t seed = 3;
    ReferenceGenerator gen(seed);
    std::vector<std::int32_t> colours;
    for (int frame = 1; frame <= 95; ++frame) colours.push_back(gen.draw(50));
    const std::int32_t colour_94 = colours[93];
    const std::int32_t colour_95 = colours[94];
    ASSERT_EQ(gen.draw(359), 89);
    ASSERT_NE(colour_94, colour_95);

    const SceneResult result = run_on_unwritten_screen(run_drifting_diamond, seed, 8);
    const Screen& s = result.screen;
    EXPECT_EQ(result.draws, 1001);
    // Frame 95: points 0 to 3, one row below frame 94's.
    EXPECT_EQ(pixel(s, 162, 195), colour_95);
    EXPECT_EQ(pixel(s, 163, 196), colour_95);
    EXPECT_EQ(pixel(s, 164, 197), colour_95);
    EXPECT_EQ(pixel(s, 163, 198), colour_95);
    // Point 4 would be at (162, 199).
    EXPECT_EQ(pixel(s, 162, 199), unwritten);
    // Frame 94's points 3 to 7 show where frame 95 drew nothing.
    EXPECT_EQ(pixel(s, 163, 197), colour_94);
    EXPECT_EQ(pixel(s, 162, 198), colour_94);
    EXPECT_EQ(pixel(s, 161, 197), colour_94);
    EXPECT_EQ(pixel(s, 160, 196), colour_94);
    EXPECT_EQ(pixel(s, 161, 195), colour_94);
    // The diamond stands at the centre after the restart.
    EXPECT_EQ(result.points, outline_at(diamond_outline, 160, 100));
}

struct WanderingScene {
    const char* name;
    void (*routine)();
    int frames;
};

const WanderingScene wandering_scenes[] = {
    {"run_wandering_diamond", run_wandering_diamond, 500000},
    {"run_paced_wandering_diamond", run_paced_wandering_diamond, 3000},
};

TEST(WanderingDiamond, WalksAndRestartsAsTheReference) {
    for (const WanderingScene& scene : wandering_scenes) {
        for (const std::uint32_t seed : {1u, 4u, 1766400000u}) {
            SCOPED_TRACE(::testing::Message() << scene.name << ", seed " << seed);
            ReferenceGenerator gen(seed);
            const ReferenceRun expected = reference_wandering(gen, scene.frames);
            // The case is worth running only with restarts in mid-frame.
            ASSERT_TRUE(std::any_of(expected.restarts.begin(), expected.restarts.end(),
                                    [](const Restart& r) { return r.point > 0 && r.point < 7; }));

            const SceneResult result = run_on_unwritten_screen(scene.routine, seed, 8);
            EXPECT_EQ(result.screen, expected.screen);
            EXPECT_EQ(result.points, expected.points);
            EXPECT_EQ(result.heading, expected.heading);
            // Two draws a frame, one for the first heading and one per restart.
            EXPECT_EQ(result.draws, 2 * scene.frames + 1 + static_cast<std::int64_t>(expected.restarts.size()));
            EXPECT_TRUE(border_unwritten(result.screen));
        }
    }
}

// After a restart in mid-frame the points up to the one that left stand at
// their start places and the later ones a step further on; all eight then move
// together. Seed 1's last restart of the paced scene is point 6's.
TEST(WanderingDiamond, MidFrameRestartLeavesASplitDiamond) {
    const SceneResult result = run_on_unwritten_screen(run_paced_wandering_diamond, 1, 8);
    const std::vector<Point> start = outline_at(diamond_outline, 160, 100);
    std::vector<Point> offsets;
    for (std::size_t i = 0; i < 8; ++i)
        offsets.push_back({result.points[i].x - start[i].x, result.points[i].y - start[i].y});
    for (std::size_t i = 1; i <= 6; ++i) EXPECT_EQ(offsets[i], offsets[0]) << i;
    const Point split{offsets[7].x - offsets[0].x, offsets[7].y - offsets[0].y};
    EXPECT_EQ(std::abs(split.x), 4);
    EXPECT_EQ(std::abs(split.y), 4);
}

// Group 4 sits near the top-left corner and restarts often, in mid-frame and
// alone; several groups restart in the same frame now and then. A restart
// moves only its own group home and leaves the frame's step as it was.
TEST(FiveDiamonds, WalkTogetherAndRestartGroupByGroup) {
    for (const std::uint32_t seed : {1u, 2u, 18u, 1766400000u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        ReferenceGenerator gen(seed);
        const ReferenceRun expected = reference_five_diamonds(gen);
        std::map<int, std::vector<Restart>> by_frame;
        for (const Restart& r : expected.restarts) by_frame[r.frame].push_back(r);
        const bool group_four_alone = std::any_of(by_frame.begin(), by_frame.end(), [](const auto& frame) {
            return frame.second.size() == 1 && frame.second[0].group == 4 && frame.second[0].point > 0;
        });
        const bool several_groups = std::any_of(by_frame.begin(), by_frame.end(),
                                                [](const auto& frame) { return frame.second.size() > 1; });
        ASSERT_TRUE(group_four_alone && several_groups);

        const SceneResult result = run_on_unwritten_screen(run_five_diamonds, seed, 40);
        EXPECT_EQ(result.screen, expected.screen);
        EXPECT_EQ(result.points, expected.points);
        EXPECT_EQ(result.heading, expected.heading);
        // Five headings at set-up, two draws a frame, one per restart.
        EXPECT_EQ(result.draws, 5 + 2000 + static_cast<std::int64_t>(expected.restarts.size()));
        // The screen is cleared every frame: only the last frame's points show.
        const auto drawn = std::count_if(result.screen.begin(), result.screen.end(), [](std::uint8_t v) { return v != 0; });
        EXPECT_LE(drawn, 40);
    }
}

}  // namespace
}  // namespace treize

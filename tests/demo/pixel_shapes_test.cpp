/*
 * Tests the routines that place and move the pixel shapes, then whole scenes built on them. The
 * low-level tests fill the shared tables and the heading with a marker, call one routine, and
 * check both what changed and what did not. The random ones run a reference generator from the
 * same seed as the machine, so one draw too many or too few makes the two sequences part. The
 * scene tests compare screen checksums and draw counts with references computed in scene order,
 * since one generator runs through them all.
 */
#include "scenes/pixel_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <set>
#include <vector>

#include "support/test_crc.h"
#include "demo/demo.h"
#include "support/pixel_scene_reference.h"
#include "scenes/scenes.h"

namespace treize {
namespace {

using testing::Point;
using testing::ReferenceGenerator;
using testing::TestMachine;

// Marks every field of the tables so that a routine's writes, and only those, show.
constexpr std::int32_t marker = -7;

// Call this before the routine under test, not after. The tables and the heading are globals, so
// values left by an earlier case would otherwise pass for fresh writes.
void mark_tables() {
    for (ShapePoint& p : shape_points) p = {marker, marker, marker};
    for (ShapePoint& p : arrow_points) p = {marker, marker, marker};
    shape_heading = marker;
}

// Leaves the colours out, so a comparison covers position and order only. The caller must keep
// from + count within the table, as the indexing is unchecked.
template <std::size_t N>
std::vector<Point> points_of(const std::array<ShapePoint, N>& table, std::size_t from, std::size_t count) {
    std::vector<Point> points;
    for (std::size_t i = from; i < from + count; ++i) points.push_back({table[i].x, table[i].y});
    return points;
}

// The range is half open, and an empty one gives true. A restart of group 4 relies on that: its
// points are 32 to 39, so the check after it covers 40 to 40.
template <std::size_t N>
bool untouched(const std::array<ShapePoint, N>& table, std::size_t from, std::size_t to) {
    return std::all_of(table.begin() + static_cast<std::ptrdiff_t>(from), table.begin() + static_cast<std::ptrdiff_t>(to),
                       [](const ShapePoint& p) { return p.x == marker && p.y == marker && p.colour == marker; });
}

// Looks at both tables whole, including the points a routine has just placed, so a placement that
// also set a colour would fail here.
bool colours_untouched() {
    return std::all_of(shape_points.begin(), shape_points.end(), [](const ShapePoint& p) { return p.colour == marker; }) &&
           std::all_of(arrow_points.begin(), arrow_points.end(), [](const ShapePoint& p) { return p.colour == marker; });
}

// The order counts, because the vectors are compared element by element: the outline goes round
// from the top point (2, 0).
const std::vector<Point> diamond = {{2, 0}, {3, 1}, {4, 2}, {3, 3}, {2, 4}, {1, 3}, {0, 2}, {1, 1}};
// The same outline moved by (160, 100): (2, 0) becomes (162, 100), and (1, 1) becomes (161, 101).
const std::vector<Point> centre_diamond = {{162, 100}, {163, 101}, {164, 102}, {163, 103},
                                           {162, 104}, {161, 103}, {160, 102}, {161, 101}};
// Sixteen points round the outline. With y growing downwards, (3, 1) is the notch and (3, 6) the
// tip.
const std::vector<Point> heart = {{1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 0}, {6, 1}, {6, 2}, {6, 3},
                                  {5, 4}, {4, 5}, {3, 6}, {2, 5}, {1, 4}, {0, 3}, {0, 2}, {0, 1}};
// Listed row by row from the top and left to right, not round an outline as the others are. The
// corner (5, 0) is the tip, and the shaft runs down to (0, 5).
const std::vector<Point> arrow = {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {4, 1}, {5, 1},
                                  {3, 2}, {5, 2}, {2, 3}, {5, 3}, {1, 4}, {0, 5}};

TEST(PixelShapes, InitRoutinesPlaceTheirOutlineInOrderAndNothingElse) {
    TestMachine test;
    struct Case {
        const char* name;
        void (*routine)();
        const std::vector<Point>& expected;
        bool arrow_table;
    };
    const Case cases[] = {
        {"init_centre_diamond", init_centre_diamond, centre_diamond, false},
        {"init_origin_diamond", init_origin_diamond, diamond, false},
        {"init_heart", init_heart, heart, false},
        {"init_arrow", init_arrow, arrow, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mark_tables();
        test.machine.rand_draws = 0;
        c.routine();
        const std::size_t n = c.expected.size();
        // A routine may write to one table only, so the other is checked from end to end. The
        // heart fills 16 shape points, so points 16 and up must still hold the marker.
        if (c.arrow_table) {
            EXPECT_EQ(points_of(arrow_points, 0, n), c.expected);
            EXPECT_TRUE(untouched(shape_points, 0, shape_points.size()));
        } else {
            EXPECT_EQ(points_of(shape_points, 0, n), c.expected);
            EXPECT_TRUE(untouched(shape_points, n, shape_points.size()));
            EXPECT_TRUE(untouched(arrow_points, 0, arrow_points.size()));
        }
        EXPECT_TRUE(colours_untouched());
        EXPECT_EQ(shape_heading, marker);
        EXPECT_EQ(test.machine.rand_draws, 0);
    }
}

TEST(PixelShapes, RestartsDrawOneHeadingThenPlaceTheDiamond) {
    TestMachine test;
    srand(4242);
    // Seeded like srand above and drawn once per round. The loop asserts the draw count and the
    // heading so that it stops at the first slip, after which later rounds would differ too.
    ReferenceGenerator gen(4242);
    std::set<std::int32_t> seen;
    for (int round = 0; round < 3000; ++round) {
        mark_tables();
        const std::int32_t k = round % 5;
        test.machine.rand_draws = 0;
        // Odd rounds still reach all five groups, since 2 and 5 share no factor: rounds 1, 3, 5, 7
        // and 9 give k = 1, 3, 0, 2 and 4.
        if (round % 2 == 0) {
            restart_centre_diamond();
            EXPECT_EQ(points_of(shape_points, 0, 8), centre_diamond);
            EXPECT_TRUE(untouched(shape_points, 8, 40));
        } else {
            restart_group_diamond(k);
            const std::size_t first = static_cast<std::size_t>(8 * k);
            EXPECT_EQ(points_of(shape_points, first, 8), diamond);
            EXPECT_TRUE(untouched(shape_points, 0, first));
            EXPECT_TRUE(untouched(shape_points, first + 8, 40));
        }
        ASSERT_EQ(test.machine.rand_draws, 1);
        ASSERT_EQ(shape_heading, gen.draw(359));
        ASSERT_TRUE(colours_untouched());
        seen.insert(shape_heading);
    }
    // The set is sorted, so its ends are the smallest and largest headings seen. The largest is
    // 358, not 359, which is why the heading loops further down stop there.
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 358);
}

TEST(PixelShapes, OffsetGroupMovesOnlyThatGroup) {
    TestMachine test;
    for (std::int32_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        mark_tables();
        shape_heading = 123;
        offset_group(k, 5, -3);
        for (std::size_t i = 0; i < shape_points.size(); ++i) {
            // Groups are eight points long: for k = 2, points 16 to 23 go from (-7, -7) to (-2,
            // -10) and the others stay.
            const bool in_group = i / 8 == static_cast<std::size_t>(k);
            EXPECT_EQ(shape_points[i].x, in_group ? marker + 5 : marker) << i;
            EXPECT_EQ(shape_points[i].y, in_group ? marker - 3 : marker) << i;
        }
        // Group 4 ends the table: moving it must not reach the heading or the arrow.
        EXPECT_EQ(shape_heading, 123);
        EXPECT_TRUE(untouched(arrow_points, 0, arrow_points.size()));
        EXPECT_TRUE(colours_untouched());
    }
}

TEST(PixelShapes, InteriorKeepsAOnePixelMargin) {
    struct Case {
        std::int32_t x, y;
        bool inside;
    };
    // The inside runs from 1 to 318 across and 1 to 198 down. 322 and 202 are the last inside
    // values plus a diagonal step of 4. The INT32_MIN rows would catch a check that subtracts from
    // the coordinate before comparing, which overflows.
    const Case cases[] = {
        {1, 1, true},      {318, 1, true},     {1, 198, true},   {318, 198, true}, {160, 100, true},
        {0, 100, false},   {319, 100, false},  {160, 0, false},  {160, 199, false},
        {-1, 100, false},  {160, -1, false},   {-4, -4, false},  {322, 100, false}, {160, 202, false},
        {INT32_MIN, 5, false}, {5, INT32_MIN, false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_inside({c.x, c.y, 0}), c.inside) << c.x << ", " << c.y;
}

TEST(PixelShapes, FrameColourIsOneDrawBelowFifty) {
    TestMachine test;
    srand(99);
    ReferenceGenerator gen(99);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(draw_frame_colour(), gen.draw(50));
    EXPECT_EQ(test.machine.rand_draws, 500);
}

// Whole degrees: the step of every heading against the movement table.
TEST(PixelShapes, DegreeHeadingsMoveAsTheirTableSays) {
    TestMachine test;
    for (std::int32_t h = 0; h <= 358; ++h) {
        // Small and large coordinates are both needed, because how much of a tiny cosine or sine
        // survives the addition depends on the size of the number it is added to.
        for (const Point start : {Point{1, 1}, Point{2, 2}, Point{99, 99}, Point{100, 100}, Point{160, 160},
                                  Point{197, 197}, Point{318, 198}}) {
            ShapePoint p{start.x, start.y, 0};
            drift_point(p, drift_step(h));
            const Point step = testing::degree_step(h);
            ASSERT_EQ((Point{p.x, p.y}), (Point{start.x + step.x, start.y + step.y}))
                << "heading " << h << " from " << start.x << ", " << start.y;
        }
    }
}

TEST(PixelShapes, HeadingTwoSeventyMovesUpAndLeftInExtendedPrecision) {
    TestMachine test;
    // The cosine of 270 degrees is about -8e-17: lost in a double sum with any
    // x from 2 up, kept in an extended one (at 1 doubles are dense enough).
    const DriftStep step = drift_step(270);
    for (std::int32_t x = 1; x <= 318; ++x) {
        ShapePoint p{x, x, 0};
        // At x = 2 the exact sum is just under 2 and truncates to 1. Doubles below 2 lie about
        // 2.2e-16 apart, so a double sum rounds back to 2 and the point would not move left.
        drift_point(p, step);
        ASSERT_EQ((Point{p.x, p.y}), (Point{x - 1, x - 1})) << x;
        if (x >= 2) {
            ASSERT_EQ(static_cast<std::int32_t>(x + to_double(step.cosine)), x) << x;
        }
    }
}

// Radians: every heading against the quadrant of its angle, and the named cases.
TEST(PixelShapes, RadianHeadingsStepDiagonallyByQuadrant) {
    TestMachine test;
    for (std::int32_t h = 0; h <= 358; ++h) {
        const DiagonalStep step = diagonal_step(h);
        const Point expected = testing::radian_step(h);
        ASSERT_EQ((Point{step.dx, step.dy}), expected) << "heading " << h;
    }
    // Heading 1 has a positive cosine and sine, giving (4, 4). At 0 the sine is exactly zero and
    // counts as negative, giving -4. 355 is just past 113 pi, so its sine is barely negative; 344
    // is just short of 109.5 pi, so its cosine is.
    const std::pair<std::int32_t, Point> named[] = {
        {0, {4, -4}}, {1, {4, 4}}, {3, {-4, 4}}, {4, {-4, -4}}, {5, {4, -4}}, {355, {-4, -4}}, {344, {-4, -4}},
    };
    for (const auto& [h, expected] : named) {
        const DiagonalStep step = diagonal_step(h);
        EXPECT_EQ((Point{step.dx, step.dy}), expected) << "heading " << h;
    }
}

// The seven pixel scenes in their places in the whole run: each scene's final
// screen and draw count, the generator running on from scene to scene.
class SceneCollector : public Backend {
public:
    // Reduces the screen to a checksum at once, since the display goes on changing in the next
    // scene.
    void on_scene_end(const SceneReport& report, const VgaState& vga) override {
        reports.push_back({report.index, std::string(report.scene),
                           testing::crc32_of(0, vga.screen.data(), vga.screen.size()), report.rand_draws});
    }
    struct Entry {
        int index;
        std::string scene;
        std::uint32_t screen_crc32;
        std::int64_t rand_draws;
    };
    std::vector<Entry> reports;
};

std::uint32_t crc_of(const testing::Screen& screen) { return testing::crc32_of(0, screen.data(), screen.size()); }


struct ExpectedScene {
    std::string scene;
    std::uint32_t screen_crc32;
    std::int64_t rand_draws;
};

// The generator is seeded once, by the first pixel scene; the others go on with its sequence.
std::vector<ExpectedScene> expected_pixel_sequence(std::uint32_t seed) {
    ReferenceGenerator gen(seed);
    std::vector<ExpectedScene> expected;
    // The generator's count runs on through all the scenes, so a scene's own draws are the
    // difference across its reference. The reference must run before the count is read again, and
    // the add calls must stay in scene order.
    auto add = [&](const char* scene, auto reference) {
        const std::int64_t before = gen.draws;
        const testing::Screen screen = reference();
        expected.push_back({scene, crc_of(testing::on_black(screen)), gen.draws - before});
    };
    add("run_drifting_diamond", [&] { return testing::reference_drifting(gen).screen; });
    add("run_diamond_stamps", [&] { return testing::stamped_screen(testing::reference_stamps(gen, 0)); });
    add("run_wandering_diamond", [&] { return testing::reference_wandering(gen, 500000).screen; });
    add("run_heart_stamps", [&] { return testing::stamped_screen(testing::reference_stamps(gen, 1)); });
    add("run_heart_and_arrow_stamps", [&] { return testing::stamped_screen(testing::reference_stamps(gen, 2)); });
    // Shares its reference with run_wandering_diamond; only the number passed differs, 3000
    // against 500000.
    add("run_paced_wandering_diamond", [&] { return testing::reference_wandering(gen, 3000).screen; });
    add("run_five_diamonds", [&] { return testing::reference_five_diamonds(gen).screen; });
    return expected;
}

MachineOptions options_with_seed(std::uint32_t seed) {
    MachineOptions options = TestMachine::default_options();
    options.seed = seed;
    return options;
}

TEST(PixelSequence, EachSceneGoesOnWithTheGeneratorOfTheOneBefore) {
    for (const std::uint32_t seed : {1u, 1766400000u}) {
        SCOPED_TRACE(seed);
        const std::vector<ExpectedScene> expected = expected_pixel_sequence(seed);
        TestMachine test(options_with_seed(seed));
        set_graphics_mode();
        for (const ExpectedScene& scene : expected) {
            // Clears the screen, so the checksum depends on this scene alone. The draw count is
            // reset after it, which leaves any draws of the transition out.
            begin_scene();
            test.machine.rand_draws = 0;
            // Looked up by name because the table also holds scenes that are not pixel scenes. The
            // assertion below must come before the entry is used.
            const auto entry = std::find_if(demo_scenes.begin(), demo_scenes.end(),
                                            [&](const SceneEntry& e) { return e.name == scene.scene; });
            ASSERT_NE(entry, demo_scenes.end()) << scene.scene;
            entry->routine();
            const Frame& screen = test.machine.vga.screen;
            EXPECT_EQ(testing::crc32_of(0, screen.data(), screen.size()), scene.screen_crc32) << scene.scene;
            EXPECT_EQ(test.machine.rand_draws, scene.rand_draws) << scene.scene;
        }
    }
}

// The same through the whole run, as the trace reports it; the run needs the picture set.
TEST(PixelSequence, RunDemoReportsThePixelScenesInTheirPlaces) {
    const MachineOptions options = options_with_seed(1766400000u);
    // Skips the test if even one picture is absent, as a scene that lacks one of its pictures ends
    // the run with status 1.
    for (const std::string_view name : demo_pictures)
        if (!std::filesystem::exists(options.picture_folder / name)) GTEST_SKIP() << "no picture set";
    Machine m(options);
    SceneCollector collector;
    m.backends.push_back(&collector);
    ASSERT_EQ(run_on_machine(m, run_demo), 0);
    // Asserted, not just expected, because the loop below reads reports 2 to 8 without a bounds
    // check.
    ASSERT_EQ(collector.reports.size(), 11u);
    const std::vector<ExpectedScene> expected = expected_pixel_sequence(1766400000u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Two scenes come before the pixel scenes and indices count from one: expected entry 0 is
        // report 2, whose index is 3.
        const SceneCollector::Entry& got = collector.reports[i + 2];
        EXPECT_EQ(got.index, static_cast<int>(i) + 3);
        EXPECT_EQ(got.scene, expected[i].scene);
        EXPECT_EQ(got.screen_crc32, expected[i].screen_crc32) << expected[i].scene;
        EXPECT_EQ(got.rand_draws, expected[i].rand_draws) << expected[i].scene;
    }
}

}  // namespace
}  // namespace treize

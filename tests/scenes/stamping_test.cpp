/*
 * Runs the stamping scenes on a test machine and holds them against a reference that repeats their
 * random draws from the same seed. The screen starts as 255, which no scene draws, so a written
 * pixel can be told from one left alone. One table of scenes drives all the tests: they compare
 * whole screens, draw counts and end points, check the margins, and follow pixels stamped more
 * than once.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/pixel_scene_reference.h"
#include "scenes/pixel_shapes.h"
#include "scenes/scenes.h"

namespace treize {
namespace {

using namespace treize::testing;

struct StampScene {
    const char* name;
    void (*routine)();
    int reference;  // the reference_stamps number
    std::size_t points;
    // One draw for the colour and two for each shape's place: 3 for a single shape, 5 for the
    // heart with its arrow.
    std::int64_t draws_per_frame;
};

const StampScene stamp_scenes[] = {
    {"run_diamond_stamps", run_diamond_stamps, 0, 8, 3},
    {"run_heart_stamps", run_heart_stamps, 1, 16, 3},
    {"run_heart_and_arrow_stamps", run_heart_and_arrow_stamps, 2, 16, 5},
};

TEST(Stamping, EachSceneStampsWhatItsDrawsSay) {
    for (const StampScene& scene : stamp_scenes) {
        for (const std::uint32_t seed : {1u, 77u, 1766400000u}) {
            SCOPED_TRACE(::testing::Message() << scene.name << ", seed " << seed);
            const SceneResult result = run_on_unwritten_screen(scene.routine, seed, scene.points);
            // A new generator for each seed, since drawing moves its state on; it must start where
            // the scene's does.
            ReferenceGenerator gen(seed);
            EXPECT_EQ(result.screen, stamped_screen(reference_stamps(gen, scene.reference)));
            EXPECT_EQ(result.draws, 1000 * scene.draws_per_frame);
            // After every frame the outline is back at its listed place.
            const std::vector<Point> listed =
                scene.points == 8 ? outline_at(diamond_outline, 0, 0) : outline_at(heart_outline, 0, 0);
            EXPECT_EQ(result.points, listed);
        }
    }
}

// The largest place drawn plus the largest offset stays short of the edge: the diamond's x is at
// most 313 + 4 = 317.
TEST(Stamping, NoStampReachesTheLastTwoColumnsOrRows) {
    for (const StampScene& scene : stamp_scenes) {
        for (const std::uint32_t seed : {2u, 3u, 4u, 5u}) {
            SCOPED_TRACE(::testing::Message() << scene.name << ", seed " << seed);
            const Screen screen = run_on_unwritten_screen(scene.routine, seed, 0).screen;
            bool written_at_edge = false;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x)
                    if ((x >= 318 || y >= 198) && screen[static_cast<std::size_t>(y * 320 + x)] != unwritten)
                        written_at_edge = true;
            EXPECT_FALSE(written_at_edge);
        }
    }
}

// A frame of colour 0 stamps black, over earlier stamps too: every pixel that
// such a frame stamps over an earlier colour, and that no later frame covers,
// ends black.
TEST(Stamping, ColourZeroStampsBlackOverEarlierStamps) {
    for (const StampScene& scene : stamp_scenes) {
        SCOPED_TRACE(scene.name);
        const std::uint32_t seed = 7;
        ReferenceGenerator gen(seed);
        const std::vector<Stamp> frames = reference_stamps(gen, scene.reference);
        std::map<std::size_t, std::vector<std::int32_t>> colours_at;  // every colour a pixel took, in order
        for (const Stamp& stamp : frames)
            for (Point p : stamp.points) colours_at[static_cast<std::size_t>(p.y * 320 + p.x)].push_back(stamp.colour);
        // Colours 12, 0 pick a pixel; 12, 0, 0 do not, which also passes over a spot where heart
        // and arrow meet in one black frame.
        std::vector<std::size_t> blackened;
        for (const auto& [offset, colours] : colours_at)
            if (colours.size() >= 2 && colours.back() == 0 && colours[colours.size() - 2] != 0)
                blackened.push_back(offset);
        // Without such a pixel the loop below would check nothing and still pass.
        ASSERT_FALSE(blackened.empty());

        const Screen screen = run_on_unwritten_screen(scene.routine, seed, 0).screen;
        for (std::size_t offset : blackened) EXPECT_EQ(screen[offset], 0) << offset % 320 << ", " << offset / 320;
    }
}

}  // namespace
}  // namespace treize

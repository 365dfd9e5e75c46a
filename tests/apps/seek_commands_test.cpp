// Moments on the command line: the one grammar that every option taking a moment reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/run_options.h"

namespace treize {
namespace {

TEST(Moments, SecondsMinutesOrASceneWithAnOffset) {
    const struct {
        const char* word;
        int scene;
        std::int64_t offset_ns;
    } good[] = {
        {"0", 0, 0},
        {"83.2", 0, 83'200'000'000},
        {"83.245", 0, 83'245'000'000},
        {"0.0000000015", 0, 2},  // past the ninth decimal, rounded
        {"1:23.2", 0, 83'200'000'000},
        {"0:05", 0, 5'000'000'000},
        {"12:00.25", 0, 720'250'000'000},
        {"fountain+2.5", 11, 2'500'000'000},
        {"FOUNTAIN+1:02.5", 11, 62'500'000'000},
        {"fountain", 11, 0},
        {"3+0.5", 3, 500'000'000},
        {"heart_stamps+1", 6, 1'000'000'000},
    };
    for (const auto& c : good) {
        const MomentChoice choice = choose_moment(c.word);
        ASSERT_TRUE(choice.target) << c.word << ": " << choice.error;
        EXPECT_EQ(choice.target->scene, c.scene) << c.word;
        EXPECT_EQ(choice.target->offset_ns, c.offset_ns) << c.word;
    }
    const std::string forms = "takes a moment: seconds (83.2), m:ss.s (1:23.2) or SCENE+SECONDS (fountain+2.5)";
    const struct {
        const char* word;
        std::string error;
    } bad[] = {
        {"", forms}, {"abc", forms}, {"1:5", forms}, {"1:60", forms}, {"1:05:00", forms}, {"83.", forms},
        {".5", forms}, {"8e1", forms}, {"+5", forms}, {"fountain+", forms}, {"fountain+x", forms},
        {"fountain-2", forms}, {"0x10", forms}, {" 5", forms},
        {"-1", "'-1' is before the start of the run"},
        {"-0:01.5", "'-0:01.5' is before the start of the run"},
        {"nope+2", "'nope' is no scene; give 1-11"},
        {"12+1", "'12' is no scene: they are numbered 1 to 11"},
        {"heart", "'heart' could be run_heart_stamps or run_heart_and_arrow_stamps"},
    };
    for (const auto& c : bad) {
        const MomentChoice choice = choose_moment(c.word);
        EXPECT_FALSE(choice.target) << c.word;
        EXPECT_NE(choice.error.find(c.error), std::string::npos) << c.word << " gave: " << choice.error;
    }
    EXPECT_EQ(moment_text(123'449'999'999), "2:03.4");
    EXPECT_EQ(moment_text(123'450'000'000), "2:03.5");
}

}  // namespace
}  // namespace treize

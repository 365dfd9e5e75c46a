// The chapter lists beside a video: the rules a video site reads its
// description chapters by, and WebVTT.
#include "platform/record/chapter_list.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace treize {
namespace {

// The seconds of each line of a description list, as a video site reads them.
std::vector<int> site_seconds(const std::string& text) {
    std::vector<int> seconds;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        int total = 0;
        // The time ends at the first space; a line without one is taken whole, as find then gives
        // npos.
        std::istringstream time(line.substr(0, line.find(' ')));
        // Each part multiplies what came before it by 60, so one loop reads both forms: 1:04 gives
        // 1 * 60 + 4 = 64, and 1:00:00 gives 3600.
        for (std::string part; std::getline(time, part, ':');) total = total * 60 + std::stoi(part);
        seconds.push_back(total);
    }
    return seconds;
}

TEST(DescriptionChapters, FollowTheVideoSitesRulesAndNameWhatTheyMerge) {
    // The demo's own scene starts, as a whole recording gives them.
    const std::vector<ChapterMark> demo = {{0, 1, "show_title_card"},
                                           {6.024, 2, "run_sun_intro"},
                                           {21.332, 3, "run_drifting_diamond"},
                                           {22.873, 4, "run_diamond_stamps"},
                                           {24.398, 5, "run_wandering_diamond"},
                                           {32.316, 6, "run_heart_stamps"},
                                           {42.845, 7, "run_heart_and_arrow_stamps"},
                                           {48.384, 8, "run_paced_wandering_diamond"},
                                           {63.946, 9, "run_five_diamonds"},
                                           {79.497, 10, "run_slide_show"},
                                           {119.116, 11, "run_fountain"}};
    const std::string text = description_chapters(demo, 145.51);
    // Starts are rounded up to whole seconds, 21.332 to 0:22. Scenes 4 and 5 begin less than 10 s
    // after scene 3 and join it; scene 6, 10.984 s after scene 3, opens a new chapter.
    EXPECT_EQ(text,
              "0:00 Scenes 1-2: show_title_card, run_sun_intro\n"
              "0:22 Scenes 3-5: run_drifting_diamond, run_diamond_stamps, run_wandering_diamond\n"
              "0:33 Scene 6: run_heart_stamps\n"
              "0:43 Scenes 7-8: run_heart_and_arrow_stamps, run_paced_wandering_diamond\n"
              "1:04 Scene 9: run_five_diamonds\n"
              "1:20 Scene 10: run_slide_show\n"
              "2:00 Scene 11: run_fountain\n");
    const auto seconds = site_seconds(text);
    ASSERT_GE(seconds.size(), 3U);
    EXPECT_EQ(seconds.front(), 0);
    // The last chapter has no follower, so it is measured to 145, the end cut to whole seconds:
    // 145 - 120 = 25.
    for (std::size_t i = 0; i < seconds.size(); ++i)
        EXPECT_GE((i + 1 < seconds.size() ? seconds[i + 1] : 145) - seconds[i], 10) << i;
    EXPECT_EQ(description_chapter_count(demo, 145.51), 7);
}

// In the first case c would last 5 s and joins b, which then lasts exactly 10 s and may stay. In
// the second b lasts 9.9 s and joins a. In the third 3599.2 rounds up to 3600, which needs the
// hours. A lone chapter of 3 s stays, with none before it to join.
TEST(DescriptionChapters, AShortLastChapterJoinsTheOneBeforeAndHoursAreWritten) {
    // clang-format off
    const struct { std::vector<ChapterMark> marks; double end_s; std::string text; } cases[] = {
        {{{0, 9, "a"}, {15, 10, "b"}, {20, 11, "c"}}, 25, "0:00 Scene 9: a\n0:15 Scenes 10-11: b, c\n"},
        {{{0, 9, "a"}, {15, 10, "b"}}, 24.9, "0:00 Scenes 9-10: a, b\n"},
        {{{0, 1, "a"}, {3599.2, 2, "b"}}, 3700, "0:00 Scene 1: a\n1:00:00 Scene 2: b\n"},
        {{{0, 1, "a"}}, 3, "0:00 Scene 1: a\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(description_chapters(c.marks, c.end_s), c.text);
    }
}

TEST(WebvttChapters, OneCuePerSceneFromItsStartToTheNext) {
    const std::vector<ChapterMark> marks = {{0, 3, "run_drifting_diamond"}, {1.5409, 4, "run_diamond_stamps"}};
    // Cues count from 1 whatever the scene numbers are, and the first ends on the same rounded
    // millisecond at which the second begins: 1.5409 s is 1.541 in both places.
    EXPECT_EQ(webvtt_chapters(marks, 3725.0005),
              "WEBVTT\n"
              "\n1\n00:00:00.000 --> 00:00:01.541\nScene 3: run_drifting_diamond\n"
              "\n2\n00:00:01.541 --> 01:02:05.001\nScene 4: run_diamond_stamps\n");
}

}  // namespace
}  // namespace treize

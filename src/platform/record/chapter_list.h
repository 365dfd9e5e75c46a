// The scenes of a recording as chapter lists beside the video: a video site's
// description chapters and WebVTT chapters for web players.
#pragma once

#include <string>
#include <vector>

namespace treize {

// A scene's chapter: where it starts in the recording, its number and name.
struct ChapterMark {
    double start_s = 0;
    int index = 0;
    std::string scene;
};

// "Scene 3: run_drifting_diamond", the title of the chapter in every list.
std::string chapter_title(int index, const std::string& scene);

// Description chapters as video sites take them: a line `m:ss title` each,
// the first at 0:00, each at least 10 s long (shorter scenes are merged under
// one title that lists them: "Scenes 3-5: run_a, run_b, run_c"). Times are
// whole seconds, rounded up so that a chapter never opens in the scene before.
std::string description_chapters(const std::vector<ChapterMark>& marks, double end_s);
// How many chapters description_chapters writes (sites want at least three).
int description_chapter_count(const std::vector<ChapterMark>& marks, double end_s);

// A time in a WebVTT cue, to the millisecond: 00:01:23.200.
std::string webvtt_time(double seconds);

// WebVTT chapters: a cue per scene, from its start to the next one's.
std::string webvtt_chapters(const std::vector<ChapterMark>& marks, double end_s);

}  // namespace treize

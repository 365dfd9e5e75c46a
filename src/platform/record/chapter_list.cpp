// The chapter lists beside a video, from the scenes it recorded.
#include "platform/record/chapter_list.h"

#include <cmath>
#include <cstdio>

namespace treize {

namespace {

// A video site reads at least this many seconds for a chapter.
constexpr int shortest_site_chapter_s = 10;

// The pointers refer into the caller's mark vector, which must stay unchanged while the groups are
// in use.
struct Group {
    int start_s;
    std::vector<const ChapterMark*> marks;
};

// Walks marks in order of start time and opens a group once the last one has lasted 10 s. Starts
// 0, 4.2, 12.5 and 20 with end 60 give groups at 0 and 13: 5 is too close to 0, and 20 to 13.
std::vector<Group> site_groups(const std::vector<ChapterMark>& marks, double end_s) {
    std::vector<Group> groups;
    for (const ChapterMark& mark : marks) {
        // The first group is put at 0 whatever its mark says. The small subtraction keeps rounding
        // noise just above a whole second from pushing the start up by one.
        const int start = groups.empty() ? 0 : static_cast<int>(std::ceil(mark.start_s - 1e-9));
        if (groups.empty() || start - groups.back().start_s >= shortest_site_chapter_s) groups.push_back({start, {}});
        groups.back().marks.push_back(&mark);
    }
    // A short last chapter joins the one before.
    const int end = static_cast<int>(std::floor(end_s));
    // The end is rounded down, so an end of 29.9 leaves a group at 20 only 9 s and merges it. A
    // lone group stays, however short, having none to join.
    if (groups.size() > 1 && end - groups.back().start_s < shortest_site_chapter_s) {
        // Copied first, because pop_back destroys the group whose marks are still needed.
        Group last = groups.back();
        groups.pop_back();
        groups.back().marks.insert(groups.back().marks.end(), last.marks.begin(), last.marks.end());
    }
    return groups;
}

// Hours appear only when needed: 83 gives 1:23, 3725 gives 1:02:05.
std::string site_time(int seconds) {
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

std::string webvtt_time(double seconds) {
    // Rounding to milliseconds before splitting lets the carry spread: 59.9996 becomes
    // 00:01:00.000.
    const auto ms = static_cast<long long>(std::llround(seconds * 1000));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

std::string chapter_title(int index, const std::string& scene) {
    return "Scene " + std::to_string(index) + ": " + scene;
}

std::string description_chapters(const std::vector<ChapterMark>& marks, double end_s) {
    std::string text;
    for (const Group& group : site_groups(marks, end_s)) {
        std::string title;
        if (group.marks.size() == 1) {
            title = chapter_title(group.marks[0]->index, group.marks[0]->scene);
        } else {
            title = "Scenes " + std::to_string(group.marks.front()->index) + "-" +
                    std::to_string(group.marks.back()->index) + ":";
            for (std::size_t i = 0; i < group.marks.size(); ++i) {
                title += i == 0 ? " " : ", ";
                title += group.marks[i]->scene;
            }
        }
        text += site_time(group.start_s) + " " + title + "\n";
    }
    return text;
}

// Repeats the same grouping, so the count matches the lines written; no marks give 0.
int description_chapter_count(const std::vector<ChapterMark>& marks, double end_s) {
    return static_cast<int>(site_groups(marks, end_s).size());
}

std::string webvtt_chapters(const std::vector<ChapterMark>& marks, double end_s) {
    std::string text = "WEBVTT\n";
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // Scenes are not merged here, however short; the last cue runs to `end_s`.
        const double end = i + 1 < marks.size() ? marks[i + 1].start_s : end_s;
        text += "\n";
        text += std::to_string(i + 1);
        text.append("\n").append(webvtt_time(marks[i].start_s)).append(" --> ").append(webvtt_time(end)).append("\n");
        text += chapter_title(marks[i].index, marks[i].scene) + "\n";
    }
    return text;
}

}  // namespace treize

// The whole run: the table of scenes, which holds every fact about a scene that
// the tools and the page show, and the order in which the demo runs them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/machine.h"
#include "scenes/scenes.h"

namespace treize {

std::int32_t run_demo();
void begin_scene();

// The demo from the start of scene `first` (its transition, where it has one)
// to the end of the run, as run_demo goes on there.
std::int32_t run_demo_from(int first);
// The demo from the re-entry point inside scene `number` that the scenes'
// restored state stands at, to the end of the run.
std::int32_t resume_demo_within(int number);

// run_demo as a program that a seek can send back: it marks the start of each
// scene, goes on from any of them, and keeps the scenes' module-level state
// (the shape tables and heading, the roaming emitter's origin, and inside the
// wandering diamonds and the fountain the state their re-entry points need)
// with each checkpoint, so the scenes themselves know only where they can be
// taken on from. Each run starts
// with that state as a freshly loaded program has it.
extern const Program demo_program;

// The pictures a scene reads, in the order it first reads them: at most six
// (the slide show's), the unused places empty.
struct ScenePictures {
    std::array<std::string_view, 6> names{};
    constexpr const std::string_view* begin() const { return names.data(); }
    constexpr const std::string_view* end() const {
        std::size_t used = 0;
        while (used < names.size() && !names[used].empty()) ++used;
        return names.data() + used;
    }
};

struct SceneEntry {
    // The scene routine's name, as traces and snapshots give it.
    std::string_view name;
    void (*routine)();
    // Takes the scene on from a re-entry point inside it (null: it has none).
    void (*go_on)();
    // begin_scene runs in front of it: a cleared screen, entry 1 ramped to white.
    bool transition;
    ScenePictures pictures;
    // What it shows, as treize-tool scenes and the page say it.
    std::string_view description;
};

// Scene routines are called for their effect; two of them return a 0 that the
// run ignores, so every entry of the table goes through the same call.
template <auto routine>
void call_scene() {
    routine();
}

// The scenes in run order; a scene's number in traces, snapshots and on the
// command line is its position here plus one. Every fact of a scene is written
// here once: the tools, the manual and the page derive theirs from this table.
// clang-format off
inline constexpr auto demo_scenes = std::to_array<SceneEntry>({
    {"show_title_card", call_scene<show_title_card>, nullptr, false, {"texte.pcx"},
     "the title picture, held six seconds"},
    {"run_sun_intro", call_scene<run_sun_intro>, nullptr, false, {"intro.pcx", "soleil.pcx"},
     "eight suns swinging in mirrored pairs over a picture"},
    {"run_drifting_diamond", call_scene<run_drifting_diamond>, nullptr, true, {},
     "a diamond drifting across the screen, leaving its trail"},
    {"run_diamond_stamps", call_scene<run_diamond_stamps>, nullptr, true, {},
     "diamonds stamped at random places"},
    {"run_wandering_diamond", call_scene<run_wandering_diamond>, go_on_wandering_diamond, true, {},
     "a diamond wandering as fast as it can, leaving its trail"},
    {"run_heart_stamps", call_scene<run_heart_stamps>, nullptr, true, {},
     "hearts stamped at random places"},
    {"run_heart_and_arrow_stamps", call_scene<run_heart_and_arrow_stamps>, nullptr, true, {},
     "hearts and arrows stamped at random places"},
    {"run_paced_wandering_diamond", call_scene<run_paced_wandering_diamond>, go_on_paced_wandering_diamond, true, {},
     "a diamond wandering at a steady pace, leaving its trail"},
    {"run_five_diamonds", call_scene<run_five_diamonds>, nullptr, true, {},
     "five diamonds walking together"},
    {"run_slide_show", call_scene<run_slide_show>, nullptr, true,
     {"great.pcx", "brelunde.pcx", "tarvo.pcx", "kib.pcx", "groupes.pcx", "nous.pcx"},
     "six pictures, one after another"},
    {"run_fountain", call_scene<run_fountain>, go_on_fountain, true, {"text1.pcx"},
     "a fountain of a thousand particles over a picture of text"},
});
// clang-format on

// How many scenes the program has; the back ends number them 1..scene_count.
inline constexpr int scene_count = static_cast<int>(demo_scenes.size());

// The scene that reads the picture `name` first, 1..scene_count; 0 when none does.
constexpr int first_scene_reading(std::string_view name) {
    for (int number = 1; number <= scene_count; ++number)
        for (const std::string_view read : demo_scenes[static_cast<std::size_t>(number - 1)].pictures)
            if (read == name) return number;
    return 0;
}

namespace scene_table {

// The pictures in the order the demo first reads them, in room for every read.
struct PictureList {
    std::array<std::string_view, demo_scenes.size() * ScenePictures{}.names.size()> names{};
    std::size_t count = 0;
};

constexpr PictureList first_reads() {
    PictureList list;
    for (const SceneEntry& scene : demo_scenes)
        for (const std::string_view name : scene.pictures) {
            const auto known = list.names.begin() + static_cast<std::ptrdiff_t>(list.count);
            if (std::find(list.names.begin(), known, name) == known) list.names[list.count++] = name;
        }
    return list;
}

}  // namespace scene_table

// Every picture the demo reads, each once, in the order it first reads them.
inline constexpr auto demo_pictures = [] {
    constexpr scene_table::PictureList list = scene_table::first_reads();
    std::array<std::string_view, list.count> names{};
    std::copy_n(list.names.begin(), list.count, names.begin());
    return names;
}();

}  // namespace treize

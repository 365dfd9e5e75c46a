// What the page knows of the scenes: the facts of the scene table (name, what
// it shows, the pictures it reads, whether a transition precedes it, and the
// pictures of the whole demo), and its timeline: when each scene starts and how
// long it lasts in a run with the page's seed, pace and pictures, from a quick
// headless run (scene_timing's time_scenes, as `treize-tool scenes` lists them).
// The page's worker calls them beside the run, which is not started here.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "apps/run_options.h"
#include "apps/scene_timing.h"
#include "demo/demo.h"
#include "machine/clock.h"

namespace {

EM_JS(void, page_timeline, (const char* json), { Module.page.timeline(JSON.parse(UTF8ToString(json))); });
EM_JS(void, page_scene_facts, (const char* json), { Module.page.sceneFacts(JSON.parse(UTF8ToString(json))); });

// The table's words go into JSON strings as they are: none needs an escape.
constexpr bool plain(std::string_view text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}
static_assert(std::all_of(treize::demo_scenes.begin(), treize::demo_scenes.end(), [](const treize::SceneEntry& s) {
    return plain(s.name) && plain(s.description) &&
           std::all_of(s.pictures.begin(), s.pictures.end(), [](std::string_view name) { return plain(name); });
}));

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// ["texte.pcx","intro.pcx",...]
template <typename Names>
std::string name_list(const Names& names) {
    std::string json = "[";
    for (const std::string_view name : names) json += (json.size() > 1 ? "," : "") + quoted(name);
    return json + "]";
}

// "index":3,"name":"run_drifting_diamond"
std::string scene_names(int index) {
    return "\"index\":" + std::to_string(index) +
           ",\"name\":" + quoted(treize::demo_scenes[static_cast<std::size_t>(index - 1)].name);
}

// ,"description":"...","pictures":[...],"transition":true
std::string scene_details(int index) {
    const treize::SceneEntry& scene = treize::demo_scenes[static_cast<std::size_t>(index - 1)];
    return ",\"description\":" + quoted(scene.description) + ",\"pictures\":" + name_list(scene.pictures) +
           ",\"transition\":" + (scene.transition ? "true" : "false");
}

}  // namespace

// Hands the page the table of scenes without running anything:
// {"scenes":[{"index":1,"name":"show_title_card","description":"...","pictures":["texte.pcx"],
// "transition":false},...],"pictures":["texte.pcx",...]}, the pictures in the order the demo first reads them.
extern "C" EMSCRIPTEN_KEEPALIVE void treize_scene_facts() {
    std::string json = "{\"scenes\":[";
    for (int index = 1; index <= treize::scene_count; ++index)
        json += (index > 1 ? ",{" : "{") + scene_names(index) + scene_details(index) + "}";
    json += "],\"pictures\":" + name_list(treize::demo_pictures) + "}";
    page_scene_facts(json.c_str());
}

// `seed`: the run's seed as the address gives it; `pace`: period or native.
// Each entry: {"index":1,"name":"show_title_card","begin_ns":...,"end_ns":...,
// and the scene's facts as treize_scene_facts gives them}.
extern "C" EMSCRIPTEN_KEEPALIVE void treize_time_scenes(const char* seed, const char* pace) {
    treize::MachineOptions options;
    options.picture_folder = "/pictures";
    options.seed = treize::parse_seed(seed);
    treize::parse_pace(pace, options.pace);
    const auto spans = treize::time_scenes(options);
    std::string json = "[";
    for (int index = 1; index <= treize::scene_count; ++index) {
        const treize::SceneSpan& span = spans[static_cast<std::size_t>(index - 1)];
        if (index > 1) json += ",";
        json += "{" + scene_names(index) + ",\"begin_ns\":" + std::to_string(span.begin_ns) +
                ",\"end_ns\":" + std::to_string(span.end_ns) + scene_details(index) + "}";
    }
    page_timeline((json + "]").c_str());
}

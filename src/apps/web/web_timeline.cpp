// The page's timeline: when each of the eleven scenes starts and how long it
// lasts in a run with the page's seed, pace and pictures, from a quick headless
// run (scene_timing's time_scenes, as `treize-tool scenes` lists them).
// check_worker.js calls it beside the run, which is not started here.
#include <emscripten.h>

#include <string>

#include "apps/run_options.h"
#include "apps/scene_timing.h"
#include "demo/demo.h"
#include "machine/clock.h"

namespace {

EM_JS(void, page_timeline, (const char* json), { Module.page.timeline(JSON.parse(UTF8ToString(json))); });

}  // namespace

// `seed`: the run's seed as the address gives it; `pace`: period or native.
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
        json += "{\"index\":" + std::to_string(index) + ",\"name\":\"" +
                std::string(treize::demo_scenes[static_cast<std::size_t>(index - 1)].name) +
                "\",\"begin_ns\":" + std::to_string(span.begin_ns) + ",\"end_ns\":" + std::to_string(span.end_ns) +
                "}";
    }
    page_timeline((json + "]").c_str());
}

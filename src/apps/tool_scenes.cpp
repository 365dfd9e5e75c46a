// treize-tool scenes: every scene, what each shows, when it starts and how
// long it lasts, from a quick headless run of the same pace and pictures.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "apps/command_line.h"
#include "apps/machine_options.h"
#include "apps/picture_check.h"
#include "apps/scene_time_cache.h"
#include "apps/scene_timing.h"
#include "apps/tool_commands.h"
#include "demo/demo.h"
#include "platform/clock_text.h"
#include "platform/output_file.h"
#include "platform/run_clock.h"

namespace treize {

namespace {

int run_scenes(const RunOptions& options) {
    const MachineOptions machine = machine_options(options);
    const auto problem = first_stopping_picture(machine.picture_folder);
    const int last = problem ? problem->scene - 1 : scene_count;
    const auto spans = last > 0 ? time_scenes_once(machine, last) : std::array<SceneSpan, scene_count>{};
    for (int i = 1; i <= scene_count; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        // From the scene's first refresh to the next scene's: what a recording
        // of it alone holds, and a start that means the same refresh typed back.
        const SceneRefreshes shown = scene_refreshes(spans[k]);
        const std::int64_t start_ns = refresh_time_ns(shown.first);
        char line[256];
        if (i <= last)
            std::snprintf(line, sizeof line, "%2d  %-28s %10s  %8.3f s  %s\n", i, demo_scenes[k].name.data(),
                          clock_text(start_ns, ClockDigits::thousandths, ClockRounding::up).c_str(),
                          static_cast<double>(refresh_time_ns(shown.end) - start_ns) / 1e9,
                          demo_scenes[k].description.data());
        else
            std::snprintf(line, sizeof line, "%2d  %-28s %10s  %10s  %s\n", i, demo_scenes[k].name.data(), "-", "-",
                          demo_scenes[k].description.data());
        std::cout << line;
    }
    std::cout.flush();
    // The times are those of one clock's run: a run given neither --seed nor
    // --clock says which.
    if (!options.seed && !options.clock && !options.quiet) {
        const RunClock clock = *run_clock(machine);
        std::cerr << "treize-tool: " << clock_words(clock) << " (the time of day at the start; " << clock_option(clock)
                  << " gives these times again)\n";
    }
    if (!problem) return 0;
    std::cerr << "treize-tool: " << shown_path(problem->path) << ": " << problem->reason
              << "; the demo would stop there, so the later scenes have no times\n";
    return 1;
}

// The first scene with a transition in front of it; the help says that every
// scene from there to the last has one.
constexpr auto first_with_transition =
    std::find_if(demo_scenes.begin(), demo_scenes.end(), [](const SceneEntry& scene) { return scene.transition; });
static_assert(std::all_of(first_with_transition, demo_scenes.end(),
                          [](const SceneEntry& scene) { return scene.transition; }));

}  // namespace

void add_scenes_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<RunOptions>();
    const std::string count = std::to_string(scene_count);
    CLI::App* command = tool.add_subcommand(
        "scenes", "list the " + count + " scenes: number, name, start, length, what each shows");
    command->footer(
        "A scene starts at the first refresh of the transition in front of it (scenes " +
        std::to_string(first_with_transition - demo_scenes.begin() + 1) + " to " + count +
        "), and lasts\n"
        "until the first refresh after its return, where the next one starts: what a recording of it alone\n"
        "lasts. A start typed back as a moment names the scene's first refresh. The times come from a quick\n"
        "headless run with the same pace and pictures, kept for the next time in $XDG_CACHE_HOME/treize\n"
        "(~/.cache/treize) under the seed or clock, the pace and the pictures' contents.");
    add_run_options(*command, *options);
    command->callback([options, &status] { status = run_scenes(*options); });
}

}  // namespace treize

// treize-tool scenes: every scene, what each shows, when it starts and how
// long it lasts, from a quick headless run of the same pace and pictures.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "apps/command_line.h"
#include "apps/scene_timing.h"
#include "apps/tool_commands.h"
#include "demo/demo.h"
#include "platform/output_file.h"

namespace treize {

namespace {

// What each scene shows, in run order.
constexpr std::array<std::string_view, scene_count> scene_descriptions = {
    "the title picture, held six seconds",
    "eight suns swinging in mirrored pairs over a picture",
    "a diamond drifting across the screen, leaving its trail",
    "diamonds stamped at random places",
    "a diamond wandering as fast as it can, leaving its trail",
    "hearts stamped at random places",
    "hearts and arrows stamped at random places",
    "a diamond wandering at a steady pace, leaving its trail",
    "five diamonds walking together",
    "six pictures, one after another",
    "a fountain of a thousand particles over a picture of text",
};

// m:ss.sss
std::string clock_text(std::int64_t ns) {
    const long long ms = (ns + 500'000) / 1'000'000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", ms / 60'000, ms / 1000 % 60, ms % 1000);
    return text;
}

int run_scenes(const RunOptions& options) {
    const MachineOptions machine = machine_options(options);
    const auto problem = first_stopping_picture(machine.picture_folder);
    const int last = problem ? problem->scene - 1 : scene_count;
    const auto spans = last > 0 ? time_scenes(machine, last) : std::array<SceneSpan, scene_count>{};
    for (int i = 1; i <= scene_count; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        const SceneSpan& span = spans[k];
        char line[256];
        if (i <= last)
            std::snprintf(line, sizeof line, "%2d  %-28s %10s  %8.3f s  %s\n", i, demo_scenes[k].name.data(),
                          clock_text(span.begin_ns).c_str(),
                          static_cast<double>(span.end_ns - span.begin_ns) / 1e9, scene_descriptions[k].data());
        else
            std::snprintf(line, sizeof line, "%2d  %-28s %10s  %10s  %s\n", i, demo_scenes[k].name.data(), "-",
                          "-", scene_descriptions[k].data());
        std::cout << line;
    }
    std::cout.flush();
    if (!problem) return 0;
    std::cerr << "treize-tool: " << shown_path(problem->path) << ": " << problem->reason
              << "; the demo would stop there, so the later scenes have no times\n";
    return 1;
}

}  // namespace

void add_scenes_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<RunOptions>();
    const std::string count = std::to_string(scene_count);
    CLI::App* command = tool.add_subcommand(
        "scenes", "list the " + count + " scenes: number, name, start, length, what each shows");
    command->footer(
        "A scene starts at the first refresh of the transition in front of it (scenes 3 to " + count +
        "), so its length\n"
        "is what the trace says it took and what a recording of it alone lasts. The times come from a quick\n"
        "headless run with the same pace and pictures.");
    add_run_options(*command, *options);
    command->callback([options, &status] { status = run_scenes(*options); });
}

}  // namespace treize

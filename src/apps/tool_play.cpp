// treize-tool play: the demo in a window, with options.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "apps/command_line.h"
#include "apps/machine_options.h"
#include "apps/picture_check.h"
#include "apps/picture_stop.h"
#include "apps/scene_time_cache.h"
#include "apps/scene_timing.h"
#include "apps/tool_commands.h"
#include "apps/tool_version.h"
#include "demo/demo.h"
#include "machine/clock.h"
#include "machine/moment.h"
#include "platform/interrupt.h"
#include "platform/printable.h"
#include "platform/program_folder.h"
#include "platform/run_clock.h"
#include "platform/terminal.h"
#include "platform/window/window.h"

namespace treize {

namespace {

struct PlayOptions {
    RunOptions run;
    double speed = 1.0;
    std::string from;
    std::string at;
    std::string size;
    std::string screenshots;
    std::string clip_format = "mkv";
    bool fullscreen = false;
};

// The formats a clip (S) may be written in, by their extensions.
constexpr std::array<std::string_view, 4> clip_formats = {"mkv", "mp4", "webm", "gif"};

// The recorder that writes the window's clips: treize-tool record beside this
// program, with the options that make this run again.
std::vector<std::string> record_command(const MachineOptions& machine, const RunClock& clock) {
    std::error_code error;
    const std::filesystem::path pictures = std::filesystem::absolute(machine.picture_folder, error);
    return {(program_folder() / "treize-tool").string(),
            "record",
            "--quiet",
            "--" + std::string(clock.name),
            std::to_string(clock.value),
            "--pace",
            std::string(pace_name(machine.pace)),
            "--pictures",
            (error ? machine.picture_folder : pictures).string()};
}

// "WxH" with both sides whole numbers in digits alone from 1 to 65535, or
// nothing: no sign, no spaces, nothing that wraps round.
std::optional<Size> parse_size(const std::string& text) {
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    const auto width = parse_whole_number(std::string_view(text).substr(0, x), 1, 65535);
    const auto height = parse_whole_number(std::string_view(text).substr(x + 1), 1, 65535);
    if (!width || !height) return std::nullopt;
    return Size{static_cast<int>(*width), static_cast<int>(*height)};
}

// At the native pace a run can start at a scene's start only.
void check_start(const std::string& at, Pace pace) {
    if (!at.empty() && !can_seek(pace, *choose_moment(at).target))
        throw UsageError("--at " + at + " is not a scene's start: at the native pace virtual time follows this "
                         "host's clock, so a run starts at a scene (--at fountain) or at a moment of the period pace");
}

// Where --at starts the run, checked against the run's length when it can lie
// past the end.
std::optional<SeekTarget> start_of(const std::string& at, const MachineOptions& machine) {
    if (at.empty()) return std::nullopt;
    const SeekTarget target = *choose_moment(at).target;
    // A scene's start always lies in the run; a moment may lie past its end. A
    // picture that would stop the run stops it before, with its own message.
    // Placed in the run, a moment becomes the start of the refresh it means.
    if (target.offset_ns > 0 && !first_stopping_picture(machine.picture_folder)) {
        const auto spans = time_scenes_once(machine);
        const auto time_ns = moment_in_run(target, spans);
        if (!time_ns) throw UsageError("--at " + printable(at) + " " + past_the_end(spans.back().end_ns));
        return SeekTarget{0, refresh_time_ns(moment_refresh(target, *time_ns))};
    }
    return target;
}

int run_play(const PlayOptions& options) {
    WindowOptions window_options;
    window_options.speed = options.speed;
    window_options.fullscreen = options.fullscreen;
    window_options.program = "treize-tool";
    if (!options.screenshots.empty()) window_options.screenshot_folder = options.screenshots;
    if (!options.size.empty()) {
        const Size size = *parse_size(options.size);
        window_options.width = size.width;
        window_options.height = size.height;
    }
    const int from = options.from.empty() ? 1 : std::stoi(options.from);
    if (!options.at.empty() && !options.from.empty())
        throw UsageError("--at and --from both say where to start: give one of them");
    check_start(options.at, run_pace(options.run));
    const MachineOptions machine = machine_options(options.run);
    const std::optional<SeekTarget> start = start_of(options.at, machine);
    window_options.clock = run_clock(machine);
    if (window_options.clock) window_options.record_command = record_command(machine, *window_options.clock);
    window_options.clip_format = options.clip_format;
    window_options.pace = machine.pace;
    window_options.version = std::string(tool_version());
    // The seek bar's timeline, from a quick headless run; at the native pace,
    // which seeks to scenes' starts only, there is no bar.
    if (run_pace(options.run) == Pace::period && !first_stopping_picture(machine.picture_folder)) {
        const auto spans = time_scenes_once(machine);
        for (const SceneSpan& span : spans) window_options.scene_starts_ns.push_back(span.begin_ns);
        window_options.run_end_ns = spans.back().end_ns;
    }

    Machine m(machine);
    window_options.run = RunControl(m);
    std::unique_ptr<Backend> window;
    try {
        window = open_window(window_options);
    } catch (const WindowSizeError& e) {
        throw UsageError("--size " + printable(options.size) + " " + e.what());
    } catch (const WindowError& e) {
        std::cerr << "treize-tool: " << e.what() << '\n';
        return 1;
    }
    Terminal terminal;
    m.backends = {&terminal, window.get()};
    // The scenes before `from` run free and unseen, so the chosen one starts
    // from exactly the state it has in a whole run, and the keys can still go
    // back before it.
    if (start)
        request_seek(m, *start);
    else if (from > 1)
        request_seek(m, {from, 0});
    const int status = run_on_machine(m, demo_program);
    if (status == picture_stop_status)
        explain_picture_stop("treize-tool", terminal, machine.picture_folder,
                             first_stopping_picture(machine.picture_folder), "");
    return status;
}

}  // namespace

void add_play_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<PlayOptions>();
    CLI::App* command = tool.add_subcommand("play", "play the demo in a window");
    command->footer(window_keys_help);
    add_run_options(*command, options->run);
    command->add_option("--speed", options->speed, "virtual time runs X times faster than wall time (0.01 to 1000)")
        ->type_name("X")
        ->check(number_between(slowest_speed, fastest_speed, false));
    add_scene_option(*command, "--from", options->from,
                     "start at this scene (1-" + std::to_string(scene_count) + ", a routine name or a unique part of one: see treize-tool scenes)");
    add_moment_option(*command, "--at", options->at,
                      "start at this moment: " + std::string(moment_forms) + "; what comes before runs unseen");
    command->add_option("--size", options->size, "window size in pixels, from 320x240 to the screen's size")
        ->type_name("WxH")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                const auto size = parse_size(text);
                if (!size) return "takes a size such as 1280x960, not " + in_quotes(text);
                if (size->width < 320 || size->height < 240)
                    return printable(text) + " is smaller than the smallest window, 320x240";
                return {};
            },
            ""));
    command->add_flag("--fullscreen", options->fullscreen, "start in full screen (F11 or Alt+Enter toggles)");
    command->add_option("--screenshots", options->screenshots,
                        "folder for the F12 screenshots (default: treize/ in XDG_PICTURES_DIR, else ~/Pictures)")
        ->type_name("DIR")
        ->check(existing_folder());
    command->add_option("--clip-format", options->clip_format,
                        "the format of the clips that S saves: mkv (lossless, the default), mp4, webm or gif")
        ->type_name("FORMAT")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                if (std::find(clip_formats.begin(), clip_formats.end(), text) != clip_formats.end()) return {};
                return "takes mkv, mp4, webm or gif, not " + in_quotes(text);
            },
            ""));
    command->callback([options, &status] { status = run_play(*options); });
}

}  // namespace treize

// treize-tool record: the demo rendered offline, never sleeping.
#include <iostream>
#include <memory>

#include "apps/common.h"
#include "apps/tool_commands.h"
#include "frame/demo.h"
#include "platform/snapshots.h"
#include "platform/trace.h"
#include "platform/interrupt.h"
#include "platform/progress.h"
#include "platform/recorder.h"
#include "platform/scene_range.h"
#include "platform/terminal.h"

namespace treize {

namespace {

struct RecordOptions {
    RunOptions run;
    std::string snapshots;
    std::string trace;
    std::string output;
    std::string from;
    std::string to;
    int fps = 0;
    int scale = 1;
};

// Ctrl+C ends the run at the next refresh, so that every output is finished
// properly with what it has.
class InterruptCheck : public Backend {
public:
    void on_refresh(const MonitorSample&) override { stop_if_interrupted(); }
};

RecordSettings record_settings(const RecordOptions& options) {
    RecordSettings settings;
    settings.output = options.output;
    const auto format = format_for_output(options.output);
    if (!format)
        throw CLI::ValidationError("OUTPUT", options.output +
                                                 ": name a .mkv, .mp4 or .gif file, or a folder ending in /");
    settings.format = *format;
    const bool video = settings.format == RecordFormat::mkv || settings.format == RecordFormat::mp4;
    if (options.fps != 0 && !video)
        throw CLI::ValidationError("--fps", "applies to .mkv and .mp4 only");
    if (options.scale != 1 && settings.format != RecordFormat::gif)
        throw CLI::ValidationError("--scale", "applies to .gif only");
    settings.fps = options.fps;
    settings.scale = options.scale;
    return settings;
}

int run_record(const RecordOptions& options) {
    const int from = options.from.empty() ? 1 : find_scene(options.from);
    const int to = options.to.empty() ? static_cast<int>(demo_scenes.size()) : find_scene(options.to);
    if (from > to) throw CLI::ValidationError("--from", "comes after --to");
    std::optional<RecordSettings> settings;
    if (!options.output.empty()) settings = record_settings(options);
    Machine m(machine_options(options.run));

    catch_interrupt();
    InterruptCheck interrupt_check;
    Terminal terminal;
    m.backends = {&interrupt_check, &terminal};
    std::unique_ptr<TraceWriter> trace;
    std::unique_ptr<SnapshotWriter> snapshots;
    if (!options.trace.empty()) {
        trace = std::make_unique<TraceWriter>(options.trace);
        m.backends.push_back(trace.get());
    }
    if (!options.snapshots.empty()) {
        snapshots = std::make_unique<SnapshotWriter>(options.snapshots);
        m.backends.push_back(snapshots.get());
    }
    // The output sees only the chosen scenes; the run ends after the last of them.
    Backend nothing;
    std::unique_ptr<Recorder> recorder;
    if (settings)
        recorder = std::make_unique<Recorder>(open_picture_sink(*settings), tick_rate_for(*settings),
                                              settings->output);
    SceneRange range(from, to, recorder ? static_cast<Backend&>(*recorder) : nothing);
    m.backends.push_back(&range);
    Progress progress(recorder && stderr_is_terminal(), [&recorder] {
        return recorder ? recorder->pictures_written() : 0;
    });
    m.backends.push_back(&progress);
    return run_on_machine(m, run_demo);
}

}  // namespace

void add_record_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<RecordOptions>();
    CLI::App* command = tool.add_subcommand(
        "record", "render the demo offline: video, GIF, PNG frames, trace, snapshots");
    add_run_options(*command, options->run);
    command->add_option("--snapshots", options->snapshots,
                        "folder for one indexed PNG of the screen after each scene");
    command->add_option("--trace", options->trace, "JSON Lines file, one object per scene");
    command->add_option("OUTPUT", options->output,
                        "file.mkv (lossless), file.mp4 (H.264 1600x1200), file.gif, or folder/ of PNG frames");
    command->add_option("--from", options->from,
                        "first scene to record (name or 1..11); earlier scenes run unrecorded")
        ->check(scene_validator());
    command->add_option("--to", options->to, "last scene to record; the run ends after it")
        ->check(scene_validator());
    command->add_option("--fps", options->fps,
                        "resample .mkv/.mp4 to N frames a second (default: every 70.086 Hz refresh)")
        ->check(CLI::Range(1, 70));
    command->add_option("--scale", options->scale, ".gif only: 1 (320x200) or 2 (640x400)")
        ->check(CLI::Range(1, 2));
    command->callback([options, &status] { status = run_record(*options); });
}

}  // namespace treize

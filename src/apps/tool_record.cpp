// treize-tool record: the demo rendered offline, never sleeping.
#include <cstdio>
#include <iostream>
#include <memory>

#include "apps/command_line.h"
#include "apps/scene_timing.h"
#include "apps/tool_commands.h"
#include "frame/demo.h"
#include "platform/snapshots.h"
#include "platform/trace.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "platform/output_plan.h"
#include "platform/record/progress.h"
#include "platform/record/recorder.h"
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

// Ctrl+C, SIGTERM or SIGHUP ends the run at the next refresh, so that every
// output is finished properly with what it has.
class InterruptCheck : public Backend {
public:
    void on_refresh(const MonitorSample&) override { stop_if_interrupted(); }
};

// A run that a picture stopped (it changed after the check before the run)
// leaves nothing under the output's name: the output is never finished, so its
// temporary file goes with it.
class UnlessAPictureStops : public Backend {
public:
    explicit UnlessAPictureStops(Backend& inner) : inner_(inner) {}
    void on_refresh(const MonitorSample& sample) override { inner_.on_refresh(sample); }
    void on_present(const Frame& frame) override { inner_.on_present(frame); }
    void on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) override {
        inner_.on_transition_begin(index, scene, time_ns);
    }
    void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) override {
        inner_.on_scene_begin(index, scene, time_ns);
    }
    void on_scene_end(const SceneReport& report, const VgaState& vga) override { inner_.on_scene_end(report, vga); }
    void on_run_end(std::int64_t time_ns, int status) override {
        if (status != picture_stop_status) inner_.on_run_end(time_ns, status);
    }

private:
    Backend& inner_;
};

RecordSettings record_settings(const RecordOptions& options) {
    RecordSettings settings;
    settings.output = options.output;
    const auto format = format_for_output(options.output);
    if (!format)
        throw UsageError("OUTPUT '" + options.output +
                         "' names no format: give a .mkv, .mp4 or .gif file, or a folder ending in /");
    settings.format = *format;
    const bool video = settings.format == RecordFormat::mkv || settings.format == RecordFormat::mp4;
    if (options.fps != 0 && !video) throw UsageError("--fps applies to .mkv and .mp4 outputs only");
    if (options.scale != 1 && settings.format != RecordFormat::gif)
        throw UsageError("--scale applies to .gif outputs only");
    settings.fps = options.fps;
    settings.scale = options.scale;
    return settings;
}

// The demo's own message for the picture, as the demo would write it, then what
// is wrong with it in one line.
int refuse_picture(const PictureProblem& problem) {
    const std::string_view message =
        problem.status == PcxStatus::cannot_open ? cannot_open_message : not_8_bit_message;
    Terminal().on_message(message);
    std::cerr << "treize-tool: " << problem.path.string() << ": " << problem.reason << "; the demo would stop at "
              << demo_scenes[static_cast<std::size_t>(problem.scene - 1)].name << ", so nothing was recorded\n";
    return picture_stop_status;
}

int run_record(const RecordOptions& options) {
    const int from = options.from.empty() ? 1 : std::stoi(options.from);
    const int to = options.to.empty() ? static_cast<int>(demo_scenes.size()) : std::stoi(options.to);
    if (from > to) throw UsageError("--from " + options.from + " comes after --to " + options.to);
    if (options.output.empty() && options.trace.empty() && options.snapshots.empty())
        throw UsageError("record needs something to write: an OUTPUT file or folder/, --trace FILE or "
                         "--snapshots DIR; see treize-tool record --help");
    std::optional<RecordSettings> settings;
    if (!options.output.empty()) settings = record_settings(options);
    if (const auto problem = output_problem(
            {{options.output, settings && settings->format == RecordFormat::png_folder ? OutputKind::new_folder
                                                                                       : OutputKind::file,
              "OUTPUT"},
             {options.trace, OutputKind::file, "--trace"},
             {options.snapshots, OutputKind::added_to_folder, "--snapshots"}})) {
        if (problem->status == 2) throw UsageError(problem->message);
        std::cerr << "treize-tool: " << problem->message << '\n';
        return problem->status;
    }
    const MachineOptions machine = machine_options(options.run);
    // Every scene up to --to runs, so each of their pictures must be readable.
    if (const auto problem = first_stopping_picture(machine.picture_folder, to)) return refuse_picture(*problem);

    Machine m(machine);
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
    UnlessAPictureStops gate(recorder ? static_cast<Backend&>(*recorder) : nothing);
    SceneRange range(from, to, gate);
    m.backends.push_back(&range);

    const bool show_progress = stderr_is_terminal();
    ProgressSettings progress_settings;
    if (recorder) {
        progress_settings.output = settings->output;
        progress_settings.frames = [&recorder] { return recorder->pictures_written(); };
        progress_settings.length_ns = [&recorder] { return refresh_time_ns(recorder->refreshes_recorded()); };
    } else {
        progress_settings.output = options.trace.empty() ? options.snapshots : options.trace;
    }
    // The period pace gives the same times on every host: a quick run unseen
    // tells how long the part recorded lasts.
    if (show_progress && recorder && machine.pace == Pace::period) {
        const auto spans = time_scenes(machine, to);
        progress_settings.begin_ns = spans[static_cast<std::size_t>(from - 1)].begin_ns;
        progress_settings.total_ns = range_length_ns(spans, from, to);
    }
    Progress progress(show_progress, std::move(progress_settings));
    m.backends.push_back(&progress);
    return run_on_machine(m, run_demo);
}

}  // namespace

void add_record_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<RecordOptions>();
    CLI::App* command = tool.add_subcommand(
        "record", "render the demo offline: video, GIF, PNG frames, trace, snapshots");
    command->footer(
        "Nothing is left under an output's name by a run that fails: a picture that would stop the demo is\n"
        "named before anything is rendered (exit 1), and an output has no name until it is complete.\n"
        "Ctrl+C, SIGTERM or SIGHUP finishes the outputs with what they have (exit 130, 143, 129).");
    add_run_options(*command, options->run);
    command->add_option("--snapshots", options->snapshots,
                        "folder for one indexed PNG of the screen after each scene")
        ->type_name("DIR");
    command->add_option("--trace", options->trace, "JSON Lines file, one object per scene")->type_name("FILE");
    command
        ->add_option("OUTPUT", options->output,
                     "file.mkv (lossless), file.mp4 (H.264 1600x1200), file.gif, or folder/ of PNG frames")
        ->type_name("");
    add_scene_option(*command, "--from", options->from,
                     "first scene to record (1-" + std::to_string(scene_count) + ", a routine name or a unique part of one); earlier scenes "
                     "run unrecorded");
    add_scene_option(*command, "--to", options->to, "last scene to record; the run ends after it");
    command->add_option("--fps", options->fps,
                        ".mkv/.mp4: resample to N frames a second (default: every 70.086 Hz refresh)")
        ->type_name("N (1-70)")
        ->check(number_between(1, 70, true));
    command->add_option("--scale", options->scale, ".gif only: 1 (320x200) or 2 (640x400)")
        ->type_name("N")
        ->check(number_between(1, 2, true));
    command->callback([options, &status] { status = run_record(*options); });
}

}  // namespace treize

// treize-tool record: the demo rendered offline, never sleeping.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "apps/command_line.h"
#include "apps/machine_options.h"
#include "apps/picture_check.h"
#include "apps/picture_folders.h"
#include "apps/picture_stop.h"
#include "apps/scene_time_cache.h"
#include "apps/scene_timing.h"
#include "apps/tool_commands.h"
#include "apps/tool_version.h"
#include "demo/demo.h"
#include "machine/file_names.h"
#include "machine/moment.h"
#include "machine/run_control.h"
#include "platform/crc.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "platform/output_paths.h"
#include "platform/output_plan.h"
#include "platform/printable.h"
#include "platform/record/chapter_list.h"
#include "platform/record/progress.h"
#include "platform/record/recorder.h"
#include "platform/record/storyboard.h"
#include "platform/run_clock.h"
#include "platform/scene_range.h"
#include "platform/snapshots.h"
#include "platform/terminal.h"
#include "platform/trace.h"

namespace treize {

namespace {

struct RecordOptions {
    RunOptions run;
    std::string snapshots;
    std::string trace;
    std::string chapters;
    std::string storyboard;
    std::vector<std::string> outputs;
    std::string format;
    std::string from;
    std::string to;
    std::string at;
    std::string for_length;
    std::string until;
    std::string fps;
    std::optional<int> quality;
    std::optional<std::string> preset;
    std::optional<std::string> size;
    int scale = 1;
    bool square_pixels = false;
    bool overwrite = false;
};

// The trace and the snapshots take their names right after the recording, not
// before it: a second signal while the recording is being finished then
// leaves none of them, and a recording that fails leaves no snapshots.
class FinishTrace : public Backend {
public:
    FinishTrace(TraceWriter* trace, SnapshotWriter* snapshots) : trace_(trace), snapshots_(snapshots) {}
    void on_run_end(std::int64_t, int) override {
        if (trace_) trace_->finish();
        if (snapshots_) snapshots_->finish();
    }

private:
    TraceWriter* trace_;
    SnapshotWriter* snapshots_;
};

bool chapter_file_is(std::string_view name, std::string_view extension) {
    return name.size() >= extension.size() &&
           same_name_any_case(name.substr(name.size() - extension.size()), extension);
}

// The chapter list beside the video, written once the recording is whole
// (also when a signal ended it), in the form its name asks for.
class ChapterSidecar : public Backend {
public:
    ChapterSidecar(const std::filesystem::path& path, const Recorder& recorder, Existing existing)
        : file_(path, Durability::sync_each, existing),
          recorder_(recorder),
          webvtt_(chapter_file_is(path.string(), ".vtt")) {}
    void on_run_end(std::int64_t, int status) override {
        if (status != 0 && status <= 128) return;
        const auto& marks = recorder_.chapters();
        const std::string text =
            webvtt_ ? webvtt_chapters(marks, recorder_.length_s()) : description_chapters(marks, recorder_.length_s());
        file_.write(text.data(), text.size());
        file_.commit();
        if (!webvtt_ && description_chapter_count(marks, recorder_.length_s()) < 3)
            std::cerr << "treize-tool: " << shown_path(file_.target())
                      << ": fewer than three chapters of 10 s, which video sites need to show them\n";
    }

private:
    OutputFile file_;
    const Recorder& recorder_;
    bool webvtt_;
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
class UnlessAPictureStops : public ForwardingBackend {
public:
    explicit UnlessAPictureStops(Backend& inner) : ForwardingBackend(inner) {}
    void on_run_end(std::int64_t time_ns, int status) override {
        if (status != picture_stop_status) inner().on_run_end(time_ns, status);
    }
};

// Every output (a recorder each, then the storyboard) sees the same run, each
// event in the order the outputs were named: they are finished in that order
// too, and one that fails ends the run before the ones after it take their
// names.
class EveryOutput : public Backend {
public:
    explicit EveryOutput(std::vector<Backend*> outputs) : outputs_(std::move(outputs)) {}
    void on_refresh(const MonitorSample& sample) override {
        for (Backend* b : outputs_) b->on_refresh(sample);
    }
    void on_present(const Frame& frame) override {
        for (Backend* b : outputs_) b->on_present(frame);
    }
    void on_message(std::string_view text) override {
        for (Backend* b : outputs_) b->on_message(text);
    }
    void on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) override {
        for (Backend* b : outputs_) b->on_transition_begin(index, scene, time_ns);
    }
    void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) override {
        for (Backend* b : outputs_) b->on_scene_begin(index, scene, time_ns);
    }
    void on_scene_end(const SceneReport& report, const VgaState& vga) override {
        for (Backend* b : outputs_) b->on_scene_end(report, vga);
    }
    void on_seek(const SeekLanding& landing) override {
        for (Backend* b : outputs_) b->on_seek(landing);
    }
    void on_run_end(std::int64_t time_ns, int status) override {
        for (Backend* b : outputs_) b->on_run_end(time_ns, status);
    }

private:
    std::vector<Backend*> outputs_;
};

// The word for the monitor's own rate, which --fps also takes as its number.
constexpr std::string_view monitor_rate_word = "monitor";

// --fps: a whole number of frames a second, or the monitor's own rate.
std::optional<TickRate> constant_rate_of(const std::string& text) {
    if (text.empty()) return std::nullopt;
    if (text == monitor_rate_word || text == "70.086") return refresh_rate;
    return TickRate{std::stoi(text), 1};
}

std::string fps_error(const std::string& text) {
    if (text == monitor_rate_word || text == "70.086" || number_error(text, 1, 70, true).empty()) return {};
    return "takes a whole number from 1 to 70, or monitor (70.086, the monitor's own rate), not " + in_quotes(text);
}

std::string dimensions_text(VideoSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

std::string mp4_size_error(const std::string& text) {
    std::string names;
    for (const VideoSize size : mp4_sizes) {
        if (text == dimensions_text(size)) return {};
        names += (names.empty() ? "" : ", ") + dimensions_text(size);
    }
    return "takes one of " + names + ", not " + in_quotes(text);
}

std::string preset_error(const std::string& text) {
    for (const std::string_view preset : mp4_presets)
        if (text == preset) return {};
    std::string names;
    for (const std::string_view preset : mp4_presets) names += (names.empty() ? "" : ", ") + std::string(preset);
    return "takes one of " + names + ", not " + in_quotes(text);
}

// The formats that -f names: those that can also go to a pipe, and MP4.
constexpr std::array<std::pair<std::string_view, RecordFormat>, 4> named_formats = {
    {{"mkv", RecordFormat::mkv}, {"mp4", RecordFormat::mp4}, {"webm", RecordFormat::webm}, {"gif", RecordFormat::gif}}};

std::string format_error(const std::string& text) {
    for (const auto& [name, format] : named_formats)
        if (text == name) return {};
    return "takes mkv, mp4, webm or gif, not " + in_quotes(text);
}

// The names of standard output: written there in place, as a pipe or a device.
constexpr std::string_view standard_output = "/dev/stdout";
bool names_standard_output(const std::string& name) { return name == "-" || name == "pipe:1" || name == "pipe:"; }

// The options with `-` (or `pipe:1`) for an output read as standard output.
RecordOptions with_standard_output(RecordOptions options) {
    for (std::string& output : options.outputs)
        if (names_standard_output(output)) output = standard_output;
    if (names_standard_output(options.trace)) options.trace = standard_output;
    return options;
}

// Whether standard output is a regular file: an output there could not take
// its name only when whole, so the file is to be named instead.
bool standard_output_is_a_file(const RecordOptions& options) {
    const bool named = options.trace == standard_output ||
                       std::find(options.outputs.begin(), options.outputs.end(), standard_output) != options.outputs.end();
    struct stat st {};
    return named && ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode);
}

// Whether a recording (not the trace, which is text) is to go to standard
// output that is a terminal, where its bytes would only garble the screen.
bool recording_to_a_terminal(const RecordOptions& options) {
    return std::find(options.outputs.begin(), options.outputs.end(), standard_output) != options.outputs.end() &&
           ::isatty(STDOUT_FILENO) == 1;
}

// Standard output takes the bytes of one output: two would be interleaved.
void check_one_on_standard_output(const RecordOptions& options) {
    std::vector<std::string> named;
    for (std::size_t i = 0; i < options.outputs.size(); ++i)
        if (options.outputs[i] == standard_output)
            named.push_back(options.outputs.size() == 1 ? "OUTPUT" : "OUTPUT " + std::to_string(i + 1));
    if (options.trace == standard_output) named.push_back("--trace");
    if (named.size() > 1)
        throw UsageError("standard output is named by both " + named[0] + " and " + named[1] + ": it takes one output");
}

bool is_video(RecordFormat format) {
    return format == RecordFormat::mkv || format == RecordFormat::mp4 || format == RecordFormat::webm;
}

// The format of each OUTPUT: its name's, or -f's for standard output and for
// an OUTPUT given alone.
std::vector<RecordFormat> output_formats(const RecordOptions& options) {
    std::optional<RecordFormat> named;
    for (const auto& [name, format] : named_formats)
        if (options.format == name) named = format;
    const bool several = options.outputs.size() > 1;
    if (named && several &&
        std::find(options.outputs.begin(), options.outputs.end(), standard_output) == options.outputs.end())
        throw UsageError(
            "-f names the format of standard output or of a single OUTPUT: with several, give each "
            "its extension");
    std::vector<RecordFormat> formats;
    for (const std::string& output : options.outputs) {
        const bool to_stdout = output == standard_output;
        std::optional<RecordFormat> format = format_for_output(output);
        if (named && (to_stdout || !several)) format = named;
        if (!format && to_stdout)
            throw UsageError("OUTPUT - is standard output: give its format with -f mkv, -f webm or -f gif");
        if (!format)
            throw UsageError("OUTPUT " + in_quotes(output) +
                             " names no format: give a .mkv, .mp4, .webm or .gif file, a folder ending in /, or -f "
                             "FORMAT");
        if (*format == RecordFormat::mp4 && to_stdout)
            throw UsageError(
                "an MP4 cannot go to standard output (it is rewritten at its end): give -f mkv, -f webm or "
                "-f gif");
        formats.push_back(*format);
    }
    return formats;
}

// An option for some formats needs an OUTPUT of one of them; with several
// OUTPUTs it applies to those it is for.
void check_format_options(const RecordOptions& options, const std::vector<RecordFormat>& formats) {
    const auto any = [&formats](auto wanted) { return std::any_of(formats.begin(), formats.end(), wanted); };
    const bool video = any(is_video);
    const bool mp4 = any([](RecordFormat f) { return f == RecordFormat::mp4; });
    const bool lossy = mp4 || any([](RecordFormat f) { return f == RecordFormat::webm; });
    const bool gif = any([](RecordFormat f) { return f == RecordFormat::gif; });
    if (!options.fps.empty() && !video) throw UsageError("--fps applies to .mkv, .mp4 and .webm outputs only");
    if (options.quality && !lossy)
        throw UsageError("--quality applies to .mp4 and .webm outputs only (.mkv is lossless)");
    if (options.size && !lossy) throw UsageError("--size applies to .mp4 and .webm outputs only (.gif takes --scale)");
    if (options.preset && !mp4) throw UsageError("--preset applies to .mp4 outputs only (.mkv is lossless)");
    if (options.scale != 1 && !gif) throw UsageError("--scale applies to .gif outputs only");
    if (options.square_pixels && !gif) throw UsageError("--square-pixels applies to .gif outputs only");
}

// The settings of one OUTPUT of `format`: the options it takes, the defaults
// of its format for the rest.
RecordSettings record_settings(const RecordOptions& options, const std::string& output, RecordFormat format) {
    RecordSettings settings;
    settings.output = output;
    settings.format = format;
    const bool webm = format == RecordFormat::webm;
    if (is_video(format)) settings.constant_rate = constant_rate_of(options.fps);
    if (format == RecordFormat::mp4 || webm) {
        settings.quality = options.quality.value_or(webm ? default_webm_quality : default_mp4_quality);
        for (const VideoSize size : mp4_sizes)
            if (options.size == dimensions_text(size)) settings.size = size;
    }
    if (format == RecordFormat::mp4)
        for (const std::string_view preset : mp4_presets)
            if (options.preset == preset) settings.preset = preset;
    if (format == RecordFormat::gif) {
        settings.scale = options.scale;
        settings.square_pixels = options.square_pixels;
    }
    settings.existing = options.overwrite ? Existing::replace : Existing::keep;
    return settings;
}

// "free set" for the pictures this build ships, else the CRC-32 of the ten
// pictures' bytes in the order the demo first reads them.
std::string pictures_fact(const std::filesystem::path& folder) {
    std::error_code error;
    const auto free_set = free_picture_folder();
    if (!free_set.empty() && std::filesystem::equivalent(folder, free_set, error)) return "free set";
    std::uint32_t crc = 0;
    for (const PlannedInput& picture : pictures_read(folder)) {
        std::ifstream in(picture.path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        crc = crc32_of(crc, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    char text[32];
    std::snprintf(text, sizeof text, "crc32 %08x", crc);
    return text;
}

// A stretch between two moments, in virtual time since the run began.
struct Stretch {
    std::int64_t from_ns = 0;
    std::int64_t to_ns = 0;  // 0: to the run's end
    std::int64_t run_end_ns = 0;
    int scene = 0;  // the scene it starts in
};

// --at with --for or --until, as a stretch of the run that `machine` makes.
// Needs the run's scene times, so the pictures must be readable.
Stretch stretch_of(const RecordOptions& options, const MachineOptions& machine) {
    const auto spans = time_scenes_once(machine);
    Stretch stretch;
    stretch.run_end_ns = spans.back().end_ns;
    // The recording starts with the refresh the monitor shows at --at and
    // ends where the one it shows at --until begins.
    const auto refresh_start = [&spans](const std::string& moment) -> std::optional<std::int64_t> {
        const SeekTarget target = *choose_moment(moment).target;
        const auto time_ns = moment_in_run(target, spans);
        if (!time_ns) return std::nullopt;
        return refresh_time_ns(moment_refresh(target, *time_ns));
    };
    const auto from = refresh_start(options.at);
    if (!from) throw UsageError("--at " + printable(options.at) + " " + past_the_end(spans.back().end_ns));
    stretch.from_ns = *from;
    for (std::size_t i = 0; i < spans.size(); ++i)
        if (spans[i].begin_ns <= stretch.from_ns && stretch.from_ns < spans[i].end_ns)
            stretch.scene = static_cast<int>(i + 1);
    if (!options.until.empty()) {
        const auto to = refresh_start(options.until);
        if (!to) throw UsageError("--until " + printable(options.until) + " " + past_the_end(spans.back().end_ns));
        if (*to <= *from)
            throw UsageError("--until " + printable(options.until) + " is not after --at " + printable(options.at));
        stretch.to_ns = *to;
    } else if (!options.for_length.empty()) {
        if (__builtin_add_overflow(*from, *parse_duration(options.for_length), &stretch.to_ns) ||
            stretch.to_ns > spans.back().end_ns)
            throw UsageError("--at " + printable(options.at) + " --for " + printable(options.for_length) +
                             " goes past the end of the run (" + moment_text(spans.back().end_ns) + " long)");
    }
    return stretch;
}

// The part of the run recorded, in the options' words, and the rate of the
// output `format`.
std::string stretch_fact(const RecordOptions& options, RecordFormat format) {
    std::string text;
    if (!options.at.empty()) {
        text = "--at " + options.at;
        if (!options.for_length.empty()) text += " --for " + options.for_length;
        if (!options.until.empty()) text += " --until " + options.until;
    } else if (!options.from.empty() || !options.to.empty()) {
        text = "--from " + (options.from.empty() ? std::string("1") : options.from) + " --to " +
               (options.to.empty() ? std::to_string(scene_count) : options.to);
    } else {
        text = "the whole run";
    }
    if (format == RecordFormat::gif) return text + ", at most 50 frames a second";
    return text + (options.fps.empty() ? ", every refresh (70.086 Hz)" : ", --fps " + options.fps);
}

// The options that say which part of the run to record, as given together.
void check_part_options(const RecordOptions& options) {
    // The checks below go from the missing --at to the clash of the two ends, so --for and --until
    // together without --at are first told that --at is needed.
    const bool by_moment = !options.at.empty();
    if (by_moment && (!options.from.empty() || !options.to.empty()))
        throw UsageError("--at does not go with --from or --to: record a stretch by moments (--at with --for or "
                         "--until) or by scenes (--from, --to)");
    if (!by_moment && !options.for_length.empty()) throw UsageError("--for needs --at, the moment it counts from");
    if (!by_moment && !options.until.empty()) throw UsageError("--until needs --at, the moment it records from");
    if (!options.for_length.empty() && !options.until.empty())
        throw UsageError("--for and --until both say where the recording ends: give one of them");
    if (by_moment && run_pace(options.run) != Pace::period)
        throw UsageError("--at needs the period pace: at the native pace virtual time follows this host's clock "
                         "(--from and --to choose scenes)");
}

// The chapters that a recording at `rate` of the same part of the same run
// will have, from a quick run unseen: at the period pace the scenes start at
// the same refreshes on every run, so they can go in a pipe's header.
std::vector<TickChapter> chapters_ahead(const MachineOptions& machine, int from, int to,
                                        const std::optional<Stretch>& stretch, TickRate rate) {
    struct ChapterSink : PictureSink {
        std::vector<TickChapter> chapters;
        void add_picture(const Frame&, const Palette&, std::int64_t) override {}
        void begin_chapter(std::int64_t tick, const std::string& title) override {
            if (!chapters.empty()) chapters.back().end = tick;
            chapters.push_back({tick, tick, title});
        }
        void finish(std::int64_t end_tick) override {
            if (!chapters.empty()) chapters.back().end = end_tick;
        }
    };
    auto owned = std::make_unique<ChapterSink>();
    ChapterSink& sink = *owned;
    Recorder recorder(std::move(owned), rate, "");
    if (stretch && stretch->scene > 0)
        recorder.start_in_scene(stretch->scene, demo_scenes[static_cast<std::size_t>(stretch->scene - 1)].name);
    Machine m(machine);
    SceneRange scenes(from, to, recorder);
    std::optional<MomentRange> moments;
    if (stretch) moments.emplace(stretch->from_ns, stretch->to_ns, recorder, RunControl(m));
    m.backends.push_back(moments ? static_cast<Backend*>(&*moments) : &scenes);
    run_on_machine(m, run_demo);
    return sink.chapters;
}

int run_record(const RecordOptions& given) {
    const RecordOptions options = with_standard_output(given);
    check_part_options(options);
    const int from = options.from.empty() ? 1 : std::stoi(options.from);
    const int to = options.to.empty() ? static_cast<int>(demo_scenes.size()) : std::stoi(options.to);
    if (from > to) throw UsageError("--from " + options.from + " comes after --to " + options.to);
    if (options.outputs.empty() && options.trace.empty() && options.snapshots.empty() && options.storyboard.empty())
        throw UsageError(
            "record needs something to write: an OUTPUT file or folder/, --trace FILE, "
            "--snapshots DIR or --storyboard FILE.vtt; see treize-tool record --help");
    check_one_on_standard_output(options);
    const std::vector<RecordFormat> formats = output_formats(options);
    check_format_options(options, formats);
    std::vector<RecordSettings> settings;
    for (std::size_t i = 0; i < formats.size(); ++i)
        settings.push_back(record_settings(options, options.outputs[i], formats[i]));
    if (!options.chapters.empty() && options.outputs.empty())
        throw UsageError("--chapters needs an OUTPUT, whose scenes it lists");
    if (!options.chapters.empty() &&
        !(chapter_file_is(options.chapters, ".txt") || chapter_file_is(options.chapters, ".vtt")))
        throw UsageError("--chapters " + in_quotes(options.chapters) +
                         " names no format: give FILE.txt (a video site's description) or FILE.vtt (WebVTT)");
    if (!options.storyboard.empty() && !chapter_file_is(options.storyboard, ".vtt"))
        throw UsageError("--storyboard " + in_quotes(options.storyboard) +
                         " names no format: give FILE.vtt (WebVTT, its sheets FILE.png beside it)");
    const Existing existing = options.overwrite ? Existing::replace : Existing::keep;
    std::vector<PlannedOutput> outputs;
    for (const RecordSettings& output : settings)
        outputs.push_back({output.output.string(),
                           output.format == RecordFormat::png_folder ? OutputKind::new_folder : OutputKind::file,
                           settings.size() == 1 ? "OUTPUT" : "OUTPUT " + std::to_string(outputs.size() + 1)});
    outputs.push_back({options.trace, OutputKind::file, "--trace"});
    outputs.push_back({options.chapters, OutputKind::file, "--chapters"});
    outputs.push_back({options.snapshots, OutputKind::added_to_folder, "--snapshots"});
    // The whole demo fits in one sheet; a longer run's further sheets are
    // refused as they are written, if their names are taken.
    if (!options.storyboard.empty()) {
        outputs.push_back({options.storyboard, OutputKind::file, "--storyboard"});
        outputs.push_back(
            {storyboard_sheets(options.storyboard, 1).front().string(), OutputKind::file, "--storyboard"});
    }
    const auto refuse = [](const OutputProblem& problem) {
        if (problem.status == 2) throw UsageError(problem.message);
        std::cerr << "treize-tool: " << problem.message << '\n';
        return problem.status;
    };
    if (standard_output_is_a_file(options))
        return refuse({"standard output is a file; name that file as the output in place of -", 1});
    if (recording_to_a_terminal(options))
        return refuse({"standard output is a terminal; send the recording to a program (| ffprobe -) or name a file",
                       1});
    if (const auto problem = output_problem(outputs, existing)) return refuse(*problem);
    // An MP4 is rewritten at its end to move its index to the front.
    for (const RecordSettings& output : settings)
        if (output.format == RecordFormat::mp4 && names_device_or_pipe(output.output))
            return refuse({shown_path(output.output) +
                               ": an MP4 must be a file (it is rewritten at the end); record .mkv or .gif to a "
                               "pipe or a device",
                           1});
    const MachineOptions machine = machine_options(options.run);
    if (const auto problem = output_overwrites_input(outputs, pictures_read(machine.picture_folder)))
        return refuse(*problem);
    // Every scene up to --to runs, so each of their pictures must be readable.
    if (const auto problem = first_stopping_picture(machine.picture_folder, to))
        return refuse_picture(machine.picture_folder, *problem, "so nothing was recorded");
    std::optional<Stretch> stretch;
    if (!options.at.empty()) stretch = stretch_of(options, machine);

    Machine m(machine);
    InterruptCheck interrupt_check;
    Terminal terminal;
    m.backends = {&interrupt_check, &terminal};
    std::unique_ptr<TraceWriter> trace;
    std::unique_ptr<SnapshotWriter> snapshots;
    if (!options.trace.empty()) {
        trace = std::make_unique<TraceWriter>(options.trace, existing);
        trace->finish_when_asked();
        m.backends.push_back(trace.get());
    }
    if (!options.snapshots.empty()) {
        snapshots = std::make_unique<SnapshotWriter>(
            options.snapshots,
            RunFacts{*run_clock(machine), std::string(pace_name(machine.pace)), std::string(tool_version())}, existing);
        m.backends.push_back(snapshots.get());
    }
    // The outputs see only the chosen scenes; the run ends after the last of them.
    std::vector<std::unique_ptr<Recorder>> recorders;
    if (!settings.empty()) {
        RecordingFacts facts;
        facts.title = "treize";
        facts.version = std::string(tool_version());
        facts.pace = machine.pace == Pace::period ? "period" : "native";
        // Tagged by the option that makes the run again, as the summary names it.
        if (machine.seed)
            facts.seed = std::to_string(*machine.seed);
        else
            facts.clock = std::to_string(*machine.clock_start);
        facts.pictures = pictures_fact(machine.picture_folder);
        for (RecordSettings& output : settings) {
            output.facts = facts;
            output.facts.stretch = stretch_fact(options, output.format);
            if (output.format == RecordFormat::mp4 || output.format == RecordFormat::webm)
                output.facts.size = dimensions_text(output.size);
            // A pipe is never gone back to: its chapters must be in the header.
            if (is_video(output.format) && machine.pace == Pace::period && names_device_or_pipe(output.output))
                output.chapters_ahead = chapters_ahead(machine, from, to, stretch, tick_rate_for(output));
            recorders.push_back(
                std::make_unique<Recorder>(open_picture_sink(output), tick_rate_for(output), output.output));
            if (stretch && stretch->scene > 0)
                recorders.back()->start_in_scene(stretch->scene,
                                                 demo_scenes[static_cast<std::size_t>(stretch->scene - 1)].name);
        }
    }
    std::vector<Backend*> recording;
    for (const auto& recorder : recorders) recording.push_back(recorder.get());
    std::optional<Storyboard> storyboard;
    if (!options.storyboard.empty()) recording.push_back(&storyboard.emplace(options.storyboard, existing));
    EveryOutput every_output(std::move(recording));
    UnlessAPictureStops gate(every_output);
    SceneRange scenes(from, to, gate);
    std::optional<MomentRange> moments;
    if (stretch) moments.emplace(stretch->from_ns, stretch->to_ns, gate, RunControl(m));
    m.backends.push_back(moments ? static_cast<Backend*>(&*moments) : &scenes);
    FinishTrace finish_trace(trace.get(), snapshots.get());
    m.backends.push_back(&finish_trace);
    std::unique_ptr<ChapterSidecar> chapters;
    if (!options.chapters.empty()) {
        // The scenes as the first video lists them (a GIF's ticks are coarser).
        const auto video = std::find_if(settings.begin(), settings.end(),
                                        [](const RecordSettings& output) { return is_video(output.format); });
        const auto listed = video == settings.end() ? 0 : static_cast<std::size_t>(video - settings.begin());
        chapters = std::make_unique<ChapterSidecar>(options.chapters, *recorders[listed], existing);
        m.backends.push_back(chapters.get());
    }

    const bool show_progress = !options.run.quiet && stderr_is_terminal();
    ProgressSettings progress_settings;
    progress_settings.clock = run_clock(machine);
    progress_settings.live_line = show_progress;
    if (recorders.empty())
        progress_settings.output = !options.trace.empty()       ? options.trace
                                   : !options.snapshots.empty() ? options.snapshots
                                                                : options.storyboard;
    // The period pace gives the same times on every host: a quick run unseen
    // tells how long the part recorded lasts.
    if (stretch) {
        progress_settings.begin_ns = stretch->from_ns;
        progress_settings.total_ns = (stretch->to_ns ? stretch->to_ns : stretch->run_end_ns) - stretch->from_ns;
    } else if (show_progress && !recorders.empty() && machine.pace == Pace::period) {
        const auto spans = time_scenes_once(machine, to);
        progress_settings.begin_ns = spans[static_cast<std::size_t>(from - 1)].begin_ns;
        progress_settings.total_ns = range_length_ns(spans, from, to);
    }
    // A summary line for each output, the live line counting the first one's
    // frames. Off a terminal (a script, a log) there is no line to redraw, but
    // the summaries still say what was made.
    std::vector<std::unique_ptr<Progress>> progress;
    for (std::size_t i = 0; i < std::max<std::size_t>(recorders.size(), 1); ++i) {
        ProgressSettings each = progress_settings;
        each.live_line = progress_settings.live_line && i == 0;
        if (i < recorders.size()) {
            const Recorder& recorder = *recorders[i];
            each.output = settings[i].output;
            // At a constant rate every tick is a frame, repeats included.
            if (settings[i].constant_rate)
                each.frames = [&recorder] { return recorder.ticks_recorded(); };
            else
                each.frames = [&recorder] { return recorder.pictures_written(); };
            each.length_ns = [&recorder] { return refresh_time_ns(recorder.refreshes_recorded()); };
        }
        progress.push_back(std::make_unique<Progress>(!options.run.quiet, std::move(each)));
        m.backends.push_back(progress.back().get());
    }
    const int status = run_on_machine(m, run_demo);
    // A first signal before the recording's first refresh (in its first
    // milliseconds, or in the scenes before --from) leaves no output: say so.
    for (std::size_t i = 0; i < recorders.size(); ++i)
        if (recorders[i]->pictures_written() == 0 && status != 0 && status == interrupt_status())
            std::cerr << "treize-tool: " << shown_path(settings[i].output)
                      << ": not written: the run was stopped before its first refresh\n";
    if (status == picture_stop_status)
        explain_picture_stop("treize-tool", terminal, machine.picture_folder,
                             first_stopping_picture(machine.picture_folder, to), "so nothing was recorded");
    return status;
}

}  // namespace

void add_record_command(CLI::App& tool, int& status) {
    auto options = std::make_shared<RecordOptions>();
    CLI::App* command = tool.add_subcommand(
        "record", "render the demo offline: video, GIF, PNG frames, trace, snapshots");
    command->footer(
        "Nothing is left under an output's name by a run that fails: a picture that would stop the demo is\n"
        "named before anything is rendered (exit 1), and an output has no name until it is complete.\n"
        "An output that exists is replaced only with --overwrite (-y). A reader of a pipe that goes away\n"
        "ends the run with one line and exit 1. Ctrl+C, SIGTERM or SIGHUP finishes the outputs with what\n"
        "they have (exit 130, 143, 129); a second one ends at once and leaves nothing new.");
    add_run_options(*command, options->run);
    command->add_option("--snapshots", options->snapshots,
                        "folder for one indexed PNG of the screen after each scene")
        ->type_name("DIR");
    command
        ->add_option("--chapters", options->chapters,
                     "the scenes recorded as chapters: FILE.txt for a video site's description (0:00 first, none "
                     "under 10 s), FILE.vtt for WebVTT")
        ->type_name("FILE");
    command
        ->add_option("--storyboard", options->storyboard,
                     "FILE.vtt: a thumbnail every 2 s (160x120, as shot downscaled) in sprite sheets FILE.png "
                     "beside it, with WebVTT cues (#xywh=) that web players read")
        ->type_name("FILE");
    command->add_option("--trace", options->trace, "JSON Lines file, one object per scene; - for standard output")
        ->type_name("FILE");
    command
        ->add_option(
            "OUTPUT", options->outputs,
            "file.mkv (lossless), file.mp4 (H.264 1600x1200), file.webm (VP9), file.gif, folder/ of PNG frames, or - "
            "(standard output, with -f); several from one run: demo.mkv demo.mp4 clip.gif")
        ->type_name("");
    command
        ->add_option("-f,--format", options->format,
                     "the format of standard output, or of a single OUTPUT whatever its name: mkv, mp4, webm "
                     "or gif; needed for - (mkv, webm or gif)")
        ->type_name("FORMAT")
        ->check(CLI::Validator(format_error, ""));
    add_scene_option(*command, "--from", options->from,
                     "first scene to record (1-" + std::to_string(scene_count) + ", a routine name or a unique part of one); earlier scenes "
                     "run unrecorded");
    add_scene_option(*command, "--to", options->to, "last scene to record; the run ends after it");
    add_moment_option(*command, "--at", options->at,
                      "record from this moment (from the refresh shown at it): " + std::string(moment_forms) +
                          "; not with --from/--to, at the period pace only");
    command->add_option("--for", options->for_length, "with --at: record this long (seconds or m:ss.s)")
        ->type_name("DURATION")
        ->check(CLI::Validator(
            [](const std::string& text) { return parse_duration(text) ? std::string{} : duration_error(text); },
            ""));
    add_moment_option(*command, "--until", options->until, "with --at: record up to this moment");
    command
        ->add_option("--fps", options->fps,
                     ".mkv/.mp4/.webm: a constant N frames a second, each the refresh shown at its tick, repeats "
                     "included; monitor: 70.086 (default: each new picture at its refresh, a variable rate)")
        ->type_name("N (1-70)|monitor")
        ->check(CLI::Validator(fps_error, ""));
    command
        ->add_option("--quality", options->quality,
                     ".mp4/.webm: x264's or VP9's constant quality, lower is sharper and larger (default " +
                         std::to_string(default_mp4_quality) + ", .webm " + std::to_string(default_webm_quality) + ")")
        ->type_name("N (" + std::to_string(sharpest_mp4_quality) + "-" + std::to_string(coarsest_mp4_quality) + ")")
        ->check(number_between(sharpest_mp4_quality, coarsest_mp4_quality, true));
    command
        ->add_option("--preset", options->preset,
                     ".mp4: x264's speed against size, ultrafast superfast veryfast faster fast medium slow slower "
                     "veryslow (default " +
                         std::string(default_mp4_preset) + ")")
        ->type_name("NAME")
        ->check(CLI::Validator(preset_error, ""));
    command
        ->add_option(
            "--size", options->size,
            ".mp4/.webm: 640x480 (a preview), 1600x1200 (each pixel 5 x 6, the default) or 3200x2400 (10 x 12, "
            "for video sites: above 1080 lines, colour edges on chroma edges)")
        ->type_name("WxH")
        ->check(CLI::Validator(mp4_size_error, ""));
    command->add_option("--scale", options->scale, ".gif only: 1 to 4, 4:3 sizes: 320x240, 640x480, 960x720, 1280x960")
        ->type_name("N")
        ->check(number_between(1, 4, true));
    command->add_flag("--square-pixels", options->square_pixels,
                      ".gif only: pixels as they are stored, 320x200 times the scale (shown 16:10)");
    command->add_flag("-y,--overwrite", options->overwrite,
                      "replace outputs that exist (files, a folder of frames, snapshots); without it they are refused");
    command->callback([options, &status] { status = run_record(*options); });
}

}  // namespace treize

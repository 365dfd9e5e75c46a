// treize-tool shot: the exact frame the monitor shows at a moment, as a PNG.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/command_line.h"
#include "apps/machine_options.h"
#include "apps/picture_check.h"
#include "apps/scene_time_cache.h"
#include "apps/scene_timing.h"
#include "apps/tool_commands.h"
#include "apps/tool_version.h"
#include "demo/demo.h"
#include "machine/moment.h"
#include "machine/run_control.h"
#include "platform/clock_text.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "platform/output_plan.h"
#include "platform/png_writer.h"
#include "platform/printable.h"
#include "platform/run_clock.h"
#include "platform/shown_screen.h"
#include "platform/terminal.h"

namespace treize {

namespace {

struct ShotOptions {
    RunOptions run;
    std::vector<std::string> at;
    std::string output;
    // The default must stay one of the names in shot_sizes, since run_shot looks it up there
    // without a bound.
    std::string size = "320x200";  // or a block of pixels per pixel: 1600x1200, 3200x2400
    bool scale = false;            // the old spelling of --size 1600x1200
    bool overwrite = false;
};

// The sizes a shot is written at, each pixel a block as at record's --size:
// the screen as stored, then the 4:3 of the monitor (5 x 6, 10 x 12).
struct ShotSize {
    // Matched letter for letter against the text of --size. The block turns 320x200 into the named
    // size: 5 x 6 gives 320 * 5 = 1600 by 200 * 6 = 1200.
    const char* name;
    int block_width;
    int block_height;
};
constexpr ShotSize shot_sizes[] = {{"320x200", 1, 1}, {"1600x1200", 5, 6}, {"3200x2400", 10, 12}};

// An empty result means the size is accepted, as CLI11 expects of a validator; other text is the
// error shown. The names gathered on the way are used only when none matches.
std::string shot_size_error(const std::string& text) {
    std::string names;
    for (const ShotSize& size : shot_sizes) {
        if (text == size.name) return {};
        names += (names.empty() ? "" : ", ") + std::string(size.name);
    }
    return "takes one of " + names + ", not " + in_quotes(text);
}

// The picture on the monitor at a moment: the refresh that the moment means.
struct Shot {
    // A shot is filled in stages: run_shot sets the moment, target and path, and at the period
    // pace the refresh; ShotTaker sets the rest during the run.
    std::string moment;  // as the user wrote it
    SeekTarget target;
    std::optional<std::int64_t> refresh;  // known before the run at the period pace
    std::filesystem::path path;
    // Still false after the run when the run ended before reaching the moment.
    bool taken = false;
    // Counts from 1; 0 stands for a refresh before the first scene.
    int scene = 0;
    Frame screen{};
    Palette dac{};
};

// Takes each shot in turn: runs on to a refresh ahead, seeks to one behind
// (or, at the native pace, to a scene's start, its first refresh), and keeps
// the sample on the monitor there; the run ends when the last is taken. A
// signal ends it at the next refresh.
class ShotTaker : public Backend {
public:
    // The first seek, if one is needed, is asked for here, before the machine runs. The list must
    // not be empty, because go_to(0) reads its first entry.
    ShotTaker(RunControl run, std::vector<Shot>& shots) : run_(run), shots_(shots) { go_to(0); }

    void on_seek(const SeekLanding& landing) override {
        Shot& shot = shots_[next_];
        // Only a shot whose refresh was not placed before the run gets it here, from the time the
        // seek landed at. A refresh already known is left as it is.
        if (!shot.refresh) shot.refresh = moment_refresh(shot.target, landing.time_ns);
        if (const auto again = moment_seek_again(shot.target, landing)) run_.seek(*again);
    }

    void on_refresh(const MonitorSample& sample) override {
        // Comes before the shot is looked at, so a signal wins over a shot due at this same
        // refresh.
        stop_if_interrupted();
        last_seen_ = sample.refresh;
        Shot& shot = shots_[next_];
        // Without a refresh the seek has not landed yet, so nothing may be taken. The test lets a
        // later refresh through as well as the exact one, and the one really taken is stored below
        // for the file's text and the report.
        if (!shot.refresh || sample.refresh < *shot.refresh) return;
        shot.taken = true;
        shot.refresh = sample.refresh;
        shot.scene = sample.scene;
        // The screen and colours are kept in the shot because the files are written only after the
        // whole run has ended.
        const ShownScreen shown = shown_screen(sample.vga);
        shot.screen = shown.screen;
        shot.dac = shown.dac;
        // Stopping here keeps next_ inside the list; the 0 marks an ordinary end, not a failure.
        if (next_ + 1 == shots_.size()) throw RunStop{0};
        go_to(next_ + 1);
    }

private:
    void go_to(std::size_t index) {
        next_ = index;
        const Shot& shot = shots_[index];
        // Three cases: an unknown refresh seeks to the target itself, one already reached seeks
        // back, and one still ahead needs no seek because the run gets there. For refreshes 500,
        // 200, 200 the first just runs on, the second seeks back as 200 <= 500, and the third
        // seeks again as 200 <= 200.
        if (!shot.refresh)
            run_.seek(shot.target);
        else if (*shot.refresh <= last_seen_)
            run_.seek({0, refresh_time_ns(*shot.refresh)});
    }

    RunControl run_;
    std::vector<Shot>& shots_;
    std::size_t next_ = 0;
    // Starts at -1 so that even refresh 0 counts as still ahead.
    std::int64_t last_seen_ = -1;
};

// OUT.png for one moment; OUT-01.png, OUT-02.png ... for several, in the order given.
std::filesystem::path numbered(const std::filesystem::path& output, std::size_t index, std::size_t count) {
    if (count == 1) return output;
    // Two digits are a minimum, so the hundredth file ends in -100. For out/a.png, index 1 gives
    // out/a-02.png: the folder and extension stay.
    char number[32];
    std::snprintf(number, sizeof number, "-%02zu", index + 1);
    std::filesystem::path path = output;
    path.replace_filename(output.stem().string() + number + output.extension().string());
    return path;
}

int run_shot(const ShotOptions& options) {
    if (options.at.empty()) throw UsageError("shot needs --at MOMENT, the moment to take; see treize-tool shot --help");
    // The same choice goes to the check before the run and to the writers after it.
    const Existing existing = options.overwrite ? Existing::replace : Existing::keep;
    std::vector<Shot> shots;
    for (std::size_t i = 0; i < options.at.size(); ++i) {
        Shot shot;
        shot.moment = options.at[i];
        // Dereferenced without a test, so the list may hold only moments that choose_moment finds
        // a target for.
        shot.target = *choose_moment(shot.moment).target;
        if (!can_seek(run_pace(options.run), shot.target))
            throw UsageError("--at " + shot.moment + " is not a scene's start: at the native pace virtual time "
                             "follows this host's clock, so a shot is taken at a scene (--at fountain)");
        shot.path = numbered(options.output, i, options.at.size());
        // Each path is checked before anything runs, so a refused output costs no run.
        if (const auto problem = output_problem({{shot.path.string(), OutputKind::file, "OUT"}}, existing)) {
            if (problem->status == 2) throw UsageError(problem->message);
            std::cerr << "treize-tool: " << problem->message << '\n';
            return problem->status;
        }
        shots.push_back(std::move(shot));
    }
    const MachineOptions machine = machine_options(options.run);
    // Waits for the machine options, which name the picture folder: a shot must not replace a
    // picture that the run reads.
    for (const Shot& shot : shots) {
        const auto problem = output_overwrites_input({{shot.path.string(), OutputKind::file, "OUT"}},
                                                     pictures_read(machine.picture_folder));
        if (problem) {
            std::cerr << "treize-tool: " << problem->message << '\n';
            return problem->status;
        }
    }
    if (const auto problem = first_stopping_picture(machine.picture_folder))
        return refuse_picture(machine.picture_folder, *problem, "so no shot was taken");
    // At the period pace every moment is placed before anything runs, so one
    // past the end writes nothing and costs no run up to it.
    if (machine.pace == Pace::period) {
        const auto spans = time_scenes_once(machine);
        // A signal during the timing ends the command here, before the spans are used.
        if (const int status = interrupt_status()) return status;
        for (Shot& shot : shots) {
            const auto time_ns = moment_in_run(shot.target, spans);
            if (!time_ns) {
                std::cerr << "treize-tool: --at " << printable(shot.moment) << " " << past_the_end(spans.back().end_ns)
                          << "; no shot was written\n";
                return usage_status;
            }
            shot.refresh = moment_refresh(shot.target, *time_ns);
        }
    }

    Machine m(machine);
    Terminal terminal;
    ShotTaker taker(RunControl(m), shots);
    std::int64_t run_end_ns = 0;
    // Notes when the run ended, for the message about a moment that lies past it.
    struct RunEnd : Backend {
        std::int64_t& end_ns;
        explicit RunEnd(std::int64_t& end) : end_ns(end) {}
        void on_run_end(std::int64_t time_ns, int) override { end_ns = time_ns; }
    } run_end{run_end_ns};
    m.backends = {&terminal, &taker, &run_end};
    const int status = run_on_machine(m, demo_program);
    if (status != 0) return status;
    // Every shot is checked before the first file is written, so one missed moment leaves no
    // partial set.
    for (const Shot& shot : shots) {
        if (!shot.taken) {
            std::cerr << "treize-tool: --at " << printable(shot.moment) << " " << past_the_end(run_end_ns)
                      << "; no shot was written\n";
            return usage_status;
        }
    }
    for (const Shot& shot : shots) {
        // The refresh is set for every shot here, since each was taken.
        const auto text = frame_text(*run_clock(machine), *shot.refresh, pace_name(machine.pace), tool_version());
        const std::string size = options.scale ? "1600x1200" : options.size;
        // Ends only because the option's validator has let through no size outside the table.
        const ShotSize* block = shot_sizes;
        while (size != block->name) ++block;
        if (block->block_width > 1)
            write_enlarged_indexed_png(shot.path, shot.screen, shot.dac, block->block_width, block->block_height,
                                       existing, text);
        else
            write_indexed_png(shot.path, shot.screen, shot.dac, Durability::sync_each, single_picture_compression,
                              existing, text);
        // Quiet drops only the report; the file is already written.
        if (options.run.quiet) continue;
        std::cerr << "treize-tool: " << shown_path(shot.path) << ": " << refresh_clock_text(*shot.refresh) << ", "
                  << (shot.scene > 0 ? demo_scenes[static_cast<std::size_t>(shot.scene - 1)].name : "before the title")
                  << ", " << clock_words(*run_clock(machine)) << '\n';
    }
    return 0;
}

}  // namespace

void add_shot_command(CLI::App& tool, int& status) {
    // Shared with the callback below, which keeps the options alive after this function returns,
    // while CLI11 still writes into them during parsing.
    auto options = std::make_shared<ShotOptions>();
    CLI::App* command = tool.add_subcommand("shot", "write the exact frame shown at a moment as a PNG");
    command->footer(
        "The frame is the monitor's refresh shown at the moment (the last that began at or before it; a\n"
        "scene alone is its first refresh), an indexed 320x200 PNG in the snapshot format (--size\n"
        "1600x1200: each pixel a block of 5x6, the 4:3 of the monitor, as record's --size; --scale is\n"
        "an older spelling of it). Several --at write OUT-01.png, OUT-02.png ... in the order given; a\n"
        "moment past the end of the run writes nothing (exit 2). At the native pace, where virtual time\n"
        "follows this host's clock, a moment is a scene's start (--at fountain); an offset is refused.");
    add_run_options(*command, options->run);
    add_moment_option(*command, "--at", options->at,
                      "the moment: " + std::string(moment_forms) + "; may be given several times");
    // Kept so that the callback can tell a typed --size from the default, which the text alone
    // cannot show.
    CLI::Option* size =
        command
            ->add_option("--size", options->size,
                         "320x200 (the screen as stored, the default), 1600x1200 (each pixel 5 x 6, the 4:3 of "
                         "the monitor) or 3200x2400 (10 x 12), as record's --size")
            ->type_name("WxH")
            ->check(CLI::Validator(shot_size_error, ""));
    // Refused here rather than by CLI11's excludes, whose note would crowd
    // the options' names in the help.
    command->add_flag("--scale", options->scale, "the older spelling of --size 1600x1200");
    command->add_flag("-y,--overwrite", options->overwrite, "replace OUT if it exists; without it, it is refused");
    command->add_option("OUT", options->output, "the PNG file to write (its name ends in .png)")
        ->type_name("")
        ->required()
        ->check(png_file_name());
    // Holds status by reference, so the caller's variable must outlive the parsing.
    command->callback([options, size, &status] {
        // Both together are refused even when they agree, as with --scale --size 1600x1200.
        if (options->scale && size->count() > 0)
            throw CLI::ValidationError("--scale", "and --size both give the size: give one of them; see treize-tool "
                                                  "shot --help");
        status = run_shot(*options);
    });
}

}  // namespace treize

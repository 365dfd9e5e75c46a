#include "apps/scene_timing.h"

#include <iostream>
#include <memory>

#include "apps/picture_stop.h"
#include "apps/run_options.h"
#include "demo/demo.h"
#include "platform/scene_range.h"
#include "platform/terminal.h"

namespace treize {

namespace {

struct SpanRecorder : Backend {
    std::array<SceneSpan, scene_count> spans{};
    void on_transition_begin(int index, std::string_view, std::int64_t time_ns) override { span(index).begin_ns = time_ns; }
    void on_scene_begin(int index, std::string_view, std::int64_t time_ns) override {
        // Scenes without a transition of their own start with their routine.
        if (!demo_scenes[static_cast<std::size_t>(index - 1)].transition) span(index).begin_ns = time_ns;
    }
    void on_scene_end(const SceneReport& report, const VgaState&) override {
        span(report.index).end_ns = report.virtual_ns;
    }
    SceneSpan& span(int index) { return spans[static_cast<std::size_t>(index - 1)]; }
};

}  // namespace

std::array<SceneSpan, scene_count> time_scenes(const MachineOptions& options, int last) {
    Machine m(options);
    SpanRecorder recorder;
    SceneRange range(1, last, recorder);
    m.backends.push_back(&range);
    run_on_machine(m, run_demo);
    return recorder.spans;
}

std::int64_t range_length_ns(const std::array<SceneSpan, scene_count>& spans, int from, int to) {
    return spans[static_cast<std::size_t>(to - 1)].end_ns - spans[static_cast<std::size_t>(from - 1)].begin_ns;
}

std::optional<PictureProblem> first_stopping_picture(const std::filesystem::path& folder, int last) {
    const auto frame = std::make_unique<Frame>();
    for (const std::string_view name : demo_pictures) {
        const int scene = first_scene_reading(name);
        if (scene > last) break;
        PictureProblem problem{scene, std::string(name), folder / name, PcxStatus::cannot_open, "missing"};
        const auto path = find_picture(folder, name);
        if (!path) return problem;
        problem.path = *path;
        Palette palette{};
        const PcxInfo info = inspect_pcx(*path, *frame, palette);
        if (info.status == PcxStatus::ok) continue;
        problem.status = info.status;
        problem.reason = info.status == PcxStatus::cannot_open ? "cannot be opened" : refusal_reason(info);
        return problem;
    }
    return std::nullopt;
}

std::vector<PlannedInput> pictures_read(const std::filesystem::path& folder) {
    std::vector<PlannedInput> inputs;
    for (const std::string_view name : demo_pictures)
        if (const auto path = find_picture(folder, name)) inputs.push_back({*path});
    return inputs;
}

int refuse_picture(const std::filesystem::path& folder, const PictureProblem& problem, std::string_view sequel) {
    const std::string_view message =
        problem.status == PcxStatus::cannot_open ? cannot_open_message : not_8_bit_message;
    Terminal terminal;
    terminal.on_message(message);
    explain_picture_stop("treize-tool", terminal, folder, problem, sequel);
    return picture_stop_status;
}

std::optional<std::int64_t> moment_in_run(const SeekTarget& target, const std::array<SceneSpan, scene_count>& spans) {
    const std::int64_t start = target.scene == 0 ? 0 : spans[static_cast<std::size_t>(target.scene - 1)].begin_ns;
    const std::int64_t time_ns = start + target.offset_ns;
    if (time_ns >= spans.back().end_ns) return std::nullopt;
    return time_ns;
}

std::string past_the_end(std::int64_t run_end_ns) {
    return "is past the end of the run (" + moment_text(run_end_ns) + " long)";
}

}  // namespace treize

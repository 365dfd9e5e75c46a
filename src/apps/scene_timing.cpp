/*
 * Times the scenes by listening to a headless run, then computes with the spans that come out.
 * time_scenes hooks a recorder into the machine, and the other functions turn its spans into
 * refreshes, lengths and moments. Scene numbers start at 1 and array indexes at 0, hence the
 * subtractions.
 */
#include "apps/scene_timing.h"

#include "apps/run_options.h"
#include "demo/demo.h"
#include "machine/moment.h"
#include "platform/scene_range.h"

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
    // The machine gets only a pointer, so range and recorder must live until the run returns.
    m.backends.push_back(&range);
    run_on_machine(m, run_demo);
    return recorder.spans;
}

SceneRefreshes scene_refreshes(const SceneSpan& span) {
    const auto first_from = [](std::int64_t time_ns) {
        const std::int64_t shown = refresh_shown_at(time_ns);
        // The refresh shown at a time may have begun before it, and then the next is taken; one
        // that begins exactly then counts itself.
        return refresh_time_ns(shown) < time_ns ? shown + 1 : shown;
    };
    return {first_from(span.begin_ns), first_from(span.end_ns)};
}

std::int64_t range_length_ns(const std::array<SceneSpan, scene_count>& spans, int from, int to) {
    const std::int64_t first = from == 1 ? 0 : scene_refreshes(spans[static_cast<std::size_t>(from - 1)]).first;
    return refresh_time_ns(scene_refreshes(spans[static_cast<std::size_t>(to - 1)]).end) - refresh_time_ns(first);
}

std::optional<std::int64_t> moment_in_run(const SeekTarget& target, const std::array<SceneSpan, scene_count>& spans) {
    const std::int64_t start = target.scene == 0 ? 0 : spans[static_cast<std::size_t>(target.scene - 1)].begin_ns;
    std::int64_t time_ns = 0;
    // An offset too large to add counts as past the end, and so does the end itself. The end comes
    // from the last span, so these must be a whole run's spans: were the last one zero, every
    // moment from 0 on would be refused.
    if (__builtin_add_overflow(start, target.offset_ns, &time_ns) || time_ns >= spans.back().end_ns)
        return std::nullopt;
    return time_ns;
}

std::string past_the_end(std::int64_t run_end_ns) {
    return "is past the end of the run (" + moment_text(run_end_ns) + " long)";
}

}  // namespace treize

#include "platform/record/recorder.h"

#include <algorithm>
#include <array>
#include <string>

#include "machine/dac.h"
#include "machine/file_names.h"
#include "platform/output_error.h"
#include "platform/record/gif_plan.h"
#include "platform/shown_screen.h"

namespace treize {

namespace {

bool ends_with_any_case(std::string_view name, std::string_view suffix) {
    return name.size() >= suffix.size() && same_name_any_case(name.substr(name.size() - suffix.size()), suffix);
}

}  // namespace

std::optional<RecordFormat> format_for_output(std::string_view output) {
    if (!output.empty() && output.back() == '/') return RecordFormat::png_folder;
    if (ends_with_any_case(output, ".mkv")) return RecordFormat::mkv;
    if (ends_with_any_case(output, ".mp4")) return RecordFormat::mp4;
    if (ends_with_any_case(output, ".webm")) return RecordFormat::webm;
    if (ends_with_any_case(output, ".gif")) return RecordFormat::gif;
    return std::nullopt;
}

std::int64_t first_tick_of_refresh(std::int64_t n, TickRate rate) {
    // Refresh n starts n * dots_per_refresh / dot_clock_hz seconds in; tick j at
    // j * den / num seconds. The smallest j at or after the start, in integers.
    const std::int64_t numerator = n * dots_per_refresh * rate.num;
    const std::int64_t denominator = dot_clock_hz * rate.den;
    return (numerator + denominator - 1) / denominator;
}

std::int64_t refresh_shown_at_tick(std::int64_t j, TickRate rate) {
    return j * rate.den * dot_clock_hz / (rate.num * dots_per_refresh);
}

TickRate tick_rate_for(const RecordSettings& settings) {
    switch (settings.format) {
    case RecordFormat::gif:
        return gif_rate;
    case RecordFormat::png_folder:
        return refresh_rate;
    case RecordFormat::mkv:
    case RecordFormat::mp4:
    case RecordFormat::webm:
        break;
    }
    return settings.constant_rate ? *settings.constant_rate : refresh_rate;
}

bool same_picture(const VgaState& vga, const Frame& screen, const Palette& dac) {
    const ShownScreen shown = shown_screen(vga);
    if (shown.screen != screen) return false;
    if (shown.dac == dac) return true;
    // Same pixels, other registers: only the entries in use can show a change
    // (a transition fades entry 1 in over a screen of entry 0).
    std::array<bool, 256> used{};
    for (const std::uint8_t index : screen) used[index] = true;
    for (int i = 0; i < 256; ++i) {
        if (!used[static_cast<std::size_t>(i)]) continue;
        for (int c = 0; c < 3; ++c) {
            const auto k = static_cast<std::size_t>(3 * i + c);
            if (expand_component(shown.dac[k]) != expand_component(dac[k])) return false;
        }
    }
    return true;
}

Recorder::Recorder(std::unique_ptr<PictureSink> sink, TickRate rate, std::filesystem::path output)
    : sink_(std::move(sink)), rate_(rate), output_(std::move(output)) {}

void Recorder::on_refresh(const MonitorSample& sample) {
    if (!started_) {
        started_ = true;
        first_refresh_ = sample.refresh;
        sink_->begin_recording(first_refresh_);
    }
    const std::int64_t n = sample.refresh - first_refresh_;
    ++refreshes_;
    // A change in a sample that no tick shows must still reach the next one.
    dirty_ = dirty_ || sample.changed;
    const std::int64_t tick = first_tick_of_refresh(n, rate_);
    end_tick_ = first_tick_of_refresh(n + 1, rate_);
    if (pending_chapter_) {
        pending_chapter_->start_s =
            static_cast<double>(tick) * static_cast<double>(rate_.den) / static_cast<double>(rate_.num);
        sink_->begin_chapter(tick, chapter_title(pending_chapter_->index, pending_chapter_->scene));
        chapters_.push_back(*pending_chapter_);
        pending_chapter_.reset();
    }
    if (tick == end_tick_ || !dirty_) return;
    dirty_ = false;
    if (pictures_ > 0 && same_picture(sample.vga, screen_, dac_)) return;
    const ShownScreen shown = shown_screen(sample.vga);
    screen_ = shown.screen;
    dac_ = shown.dac;
    sink_->add_picture(screen_, dac_, tick);
    ++pictures_;
}

void Recorder::note_chapter(int index, std::string_view scene) {
    const int last = pending_chapter_ ? pending_chapter_->index : chapters_.empty() ? 0 : chapters_.back().index;
    if (index == last) return;
    pending_chapter_ = ChapterMark{0, index, std::string(scene)};
}

double Recorder::length_s() const {
    return static_cast<double>(end_tick_) * static_cast<double>(rate_.den) / static_cast<double>(rate_.num);
}

// A scene's chapter starts with its transition, where it has one: the refresh
// after the event is the first that shows it.
void Recorder::on_transition_begin(int index, std::string_view scene, std::int64_t) { note_chapter(index, scene); }
void Recorder::on_scene_begin(int index, std::string_view scene, std::int64_t) { note_chapter(index, scene); }

void Recorder::on_run_end(std::int64_t, int status) {
    if (finished_) return;
    finished_ = true;
    // Stopped before the recording began (Ctrl+C in an earlier scene): no file,
    // and the status says why.
    if (pictures_ == 0 && status != 0) return;
    if (pictures_ == 0)
        throw OutputError(shown_path(output_) + ": nothing recorded (the run ended before its first refresh)");
    sink_->finish(end_tick_);
}

}  // namespace treize

/*
 * Keeps one terminal line current by returning to its start and printing over it. Samples arrive
 * in on_refresh, which draws only once redraw_interval has passed since the last drawing;
 * on_run_end draws the final figures whatever the interval and ends the line. line_open_ records
 * that a newline is still owed, which the destructor pays if the run stops early.
 */
#include "platform/progress.h"

#include <unistd.h>

namespace treize {

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(250);

}  // namespace

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

Progress::Progress(bool enabled, std::function<std::int64_t()> frames_written, std::FILE* out)
    : enabled_(enabled), frames_written_(std::move(frames_written)), out_(out) {
    start_ = std::chrono::steady_clock::now();
    // Counting from the start holds back the first line for one full interval.
    last_draw_ = start_;
}

Progress::~Progress() {
    if (line_open_) std::fputc('\n', out_);
}

void Progress::on_scene_begin(int, std::string_view scene, std::int64_t) { scene_ = scene; }

void Progress::on_refresh(const MonitorSample& sample) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_draw_ < redraw_interval) return;
    last_draw_ = now;
    draw(sample.time_ns);
}

void Progress::on_run_end(std::int64_t time_ns, int) {
    if (!enabled_) return;
    draw(time_ns);
    std::fputc('\n', out_);
    std::fflush(out_);
    line_open_ = false;
}

void Progress::draw(std::int64_t time_ns) {
    const double real_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double virtual_s = static_cast<double>(time_ns) / 1e9;
    // 90 s of virtual time shows as 1:30.0; reached in 30 s of real time, it gives 3.0x.
    const int minutes = static_cast<int>(virtual_s / 60);
    const long long frames = frames_written_ ? static_cast<long long>(frames_written_()) : 0;
    // Padded so that a shorter line fully covers a longer one before it.
    std::fprintf(out_, "\r%-28s %2d:%04.1f  %7lld frames  %6.1fx real time   ", scene_.c_str(),
                 minutes, virtual_s - 60.0 * minutes, frames,
                 real_s > 0 ? virtual_s / real_s : 0.0);
    std::fflush(out_);
    line_open_ = true;
}

}  // namespace treize

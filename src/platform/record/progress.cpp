// The progress line of a long run and its summary.
#include "platform/record/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "platform/clock_text.h"
#include "platform/printable.h"

namespace treize {

namespace {

// At most four redraws a second, and none in the first second, so a quick run shows no line.
constexpr auto redraw_interval = std::chrono::milliseconds(250);
constexpr auto quiet_start = std::chrono::seconds(1);

// Asks the terminal first, then COLUMNS, then settles for 80. A width of 0 counts as unknown, and
// so does a COLUMNS that is not a number, which atoi turns into 0.
int terminal_columns(std::FILE* out) {
    winsize size{};
    if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        const int n = std::atoi(columns);
        if (n > 0) return n;
    }
    return 80;
}

// Nothing for a pipe or a device: what went through it has no size there.
std::optional<std::uintmax_t> bytes_of(const std::filesystem::path& output) {
    std::error_code error;
    const auto type = std::filesystem::status(output, error).type();
    if (type == std::filesystem::file_type::regular) {
        const auto size = std::filesystem::file_size(output, error);
        return error ? 0 : size;
    }
    if (type != std::filesystem::file_type::directory) return std::nullopt;
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(output, error)) {
        const auto size = entry.is_regular_file(error) ? entry.file_size(error) : 0;
        // On an error file_size returns the largest uintmax_t value, which would wrap the total,
        // so that entry is left out.
        if (!error) total += size;
    }
    return total;
}

}  // namespace

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

// Decimal units: 1,234,567 bytes give "1.2 MB", 45,600 give "46 KB". An output with no size to
// tell, such as a pipe, gives an empty string, and the summary then leaves the size out.
std::string size_text(const std::filesystem::path& output) {
    const auto size = bytes_of(output);
    if (!size) return {};
    const auto bytes = static_cast<double>(*size);
    char text[32];
    if (bytes >= 1e6)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    else if (bytes >= 1e3)
        std::snprintf(text, sizeof text, "%.0f KB", bytes / 1e3);
    else
        std::snprintf(text, sizeof text, "%.0f bytes", bytes);
    return text;
}

Progress::Progress(bool enabled, ProgressSettings settings, std::FILE* out, int columns, Clock clock)
    : enabled_(enabled), settings_(std::move(settings)), out_(out),
      columns_(columns > 0 ? columns : terminal_columns(out)), clock_(std::move(clock)) {
    start_ = clock_();
    last_draw_ = start_;
}

Progress::~Progress() {
    // Ends a line still open when on_run_end was not reached, so that what is printed next starts
    // on its own line.
    if (line_open_) std::fputc('\n', out_);
}

void Progress::on_scene_begin(int, std::string_view scene, std::int64_t) { scene_ = scene; }

// Marks, once, the first moment seen at or past begin_ns, in both real and run time. draw measures
// speed from this pair, so the two have to be taken together.
void Progress::note_counting(std::int64_t time_ns, std::chrono::steady_clock::time_point now) {
    if (counting_ || time_ns < settings_.begin_ns) return;
    counting_ = true;
    counting_since_ = now;
    counted_from_ns_ = time_ns;
}

double Progress::real_seconds() const { return std::chrono::duration<double>(clock_() - start_).count(); }

void Progress::on_refresh(const MonitorSample& sample) {
    if (!enabled_ || !settings_.live_line) return;
    const auto now = clock_();
    // Before the early return below, or the counted part would seem to start only at the next
    // redraw.
    note_counting(sample.time_ns, now);
    if (now - start_ < quiet_start || now - last_draw_ < redraw_interval) return;
    last_draw_ = now;
    draw(sample.time_ns);
}

void Progress::on_run_end(std::int64_t time_ns, int status) {
    if (!enabled_) return;
    // Drawn whatever the redraw interval, so that the line left standing shows the final state.
    if (shown_) draw(time_ns);
    if (line_open_) std::fputc('\n', out_);
    line_open_ = false;
    const bool has_frames = static_cast<bool>(settings_.frames);
    // A run stopped by a signal finished its outputs too: they get the summary,
    // and it says where the run stopped.
    const bool interrupted = status > 128;
    // Status 130, for Ctrl+C (128 + 2), counts as interrupted. A run that showed no line and has
    // no frame count gets no summary.
    if ((status == 0 || interrupted) && (shown_ || has_frames) && !settings_.output.empty()) {
        const std::int64_t length_ns = settings_.length_ns ? settings_.length_ns() : time_ns;
        const double length_s = static_cast<double>(length_ns) / 1e9;
        // Timed from construction, so unlike the live line's speed it takes in the scenes before
        // the counted part: 60 s of output made in 20 s reads 3.0x.
        const double real_s = real_seconds();
        // `-` is opened as /dev/stdout; the summary says it in words.
        std::string summary =
            (settings_.output == "/dev/stdout" ? std::string("standard output") : printable(settings_.output.string())) +
            ": ";
        if (has_frames) summary += std::to_string(settings_.frames()) + " frames, ";
        summary += clock_text(length_ns, ClockDigits::tenths, ClockRounding::nearest) + " long";
        if (const std::string size = size_text(settings_.output); !size.empty()) summary += ", " + size;
        if (settings_.clock) summary += ", " + clock_words(*settings_.clock);
        if (real_s > 0) {
            char speed[48];
            std::snprintf(speed, sizeof speed, ", made at %.1fx real time", length_s / real_s);
            summary += speed;
        }
        if (interrupted)
            summary += "; stopped at " + clock_text(time_ns, ClockDigits::tenths, ClockRounding::nearest) +
                       (scene_.empty() ? std::string{} : " in " + scene_);
        std::fprintf(out_, "%s\n", summary.c_str());
    }
    std::fflush(out_);
}

void Progress::draw(std::int64_t time_ns) {
    const auto now = clock_();
    note_counting(time_ns, now);
    // The speed of the part that counts: the scenes before it run unseen, far faster.
    const double counted_real_s = counting_ ? std::chrono::duration<double>(now - counting_since_).count() : 0;
    const double counted_s = static_cast<double>(time_ns - counted_from_ns_) / 1e9;
    const double speed = counted_real_s > 0 ? counted_s / counted_real_s : 0.0;
    std::string line = scene_ + "  " + clock_text(time_ns, ClockDigits::tenths, ClockRounding::nearest);
    char part[96];
    if (settings_.total_ns > 0) {
        const double total_s = static_cast<double>(settings_.total_ns) / 1e9;
        // With begin at 10 s, a total of 40 s and the run at 20 s, 10 s are done: 25%. At 2x the
        // remaining 30 s need 15 s more. The clamp holds 0% before the beginning and 100% past the
        // end.
        const double done_s =
            std::clamp(static_cast<double>(time_ns - settings_.begin_ns) / 1e9, 0.0, total_s);
        std::snprintf(part, sizeof part, "  %3.0f%%", 100.0 * done_s / total_s);
        line += part;
        if (speed > 0) {
            const std::int64_t left_ns = std::llround((total_s - done_s) / speed * 1e9);
            line += "  " + clock_text(left_ns, ClockDigits::tenths, ClockRounding::nearest) + " left";
        }
    }
    if (settings_.frames) {
        std::snprintf(part, sizeof part, "  %lld frames", static_cast<long long>(settings_.frames()));
        line += part;
    }
    if (speed > 0) {
        std::snprintf(part, sizeof part, "  %.1fx real time", speed);
        line += part;
    }
    // One column short of the width: a line that fills it would wrap on some terminals.
    const auto room = static_cast<std::size_t>(std::max(1, columns_ - 1));
    // The end of the line is cut, so in a narrow terminal the speed goes first and the scene last.
    if (line.size() > room) line.resize(room);
    // Returns to the start of the line and clears what a longer earlier line left behind. With no
    // newline, the flush is what makes it appear.
    std::fprintf(out_, "\r%s\033[K", line.c_str());
    std::fflush(out_);
    line_open_ = true;
    // Stays set after the line is closed, unlike line_open_: on_run_end uses it to choose whether
    // to draw again and sum up.
    shown_ = true;
}

}  // namespace treize

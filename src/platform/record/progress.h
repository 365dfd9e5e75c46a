// The progress line of a long run on a terminal: the scene running, the virtual
// time, how far through the run it is and how long it has left, the frames
// written and the speed against real time; then one summary line.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "machine/machine.h"
#include "platform/run_clock.h"

namespace treize {

struct ProgressSettings {
    std::filesystem::path output;                 // what the summary names and measures
    std::function<std::int64_t()> frames;         // frames written so far; empty: a run without frames
    std::function<std::int64_t()> length_ns;      // virtual length of what the output holds
    std::int64_t begin_ns = 0;                    // where the part that counts starts in the run
    std::int64_t total_ns = 0;                    // and how long it is; 0 when not known
    std::optional<RunClock> clock;                // the run's seed or clock, which the summary names
    bool live_line = true;                        // false: the summary alone (not a terminal)
};

// Sees every sample and scene of the run (including scenes run unrecorded). Its
// line shows once the run has taken a second, is redrawn at most four times a
// second and never wider than the terminal. Silent when `enabled` is false;
// without `live_line` (off a terminal) a recording still gets its summary.
class Progress : public Backend {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `columns` 0: the width of the terminal that `out` is, 80 when unknown.
    Progress(bool enabled, ProgressSettings settings, std::FILE* out = stderr, int columns = 0,
             Clock clock = std::chrono::steady_clock::now);
    ~Progress() override;  // ends a line left open, so that an error message starts on its own
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void on_refresh(const MonitorSample& sample) override;
    void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    // A run that ends well, or that a signal stopped, gets the summary line.
    void on_run_end(std::int64_t time_ns, int status) override;

private:
    void draw(std::int64_t time_ns);
    void note_counting(std::int64_t time_ns, std::chrono::steady_clock::time_point now);
    double real_seconds() const;

    bool enabled_;
    ProgressSettings settings_;
    std::FILE* out_;
    int columns_;
    Clock clock_;
    std::string scene_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
    bool line_open_ = false;
    bool shown_ = false;
    // Since when the part that counts has run (real time), and from which virtual time.
    bool counting_ = false;
    std::chrono::steady_clock::time_point counting_since_;
    std::int64_t counted_from_ns_ = 0;
};

// True when standard error is a terminal: the only place a progress line belongs.
bool stderr_is_terminal();

// 12.3 MB, 456 KB, 789 bytes: the size of a file, or of all files in a
// folder; empty for a pipe or a device.
std::string size_text(const std::filesystem::path& output);

}  // namespace treize

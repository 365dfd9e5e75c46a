// A one-line report of a long recording on a terminal: the scene running, its
// virtual time, the frames written so far and the speed against real time.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "machine/machine.h"

namespace treize {

// Sees every sample and scene of the run (including scenes run unrecorded) and
// redraws its line at most four times a second. Silent when `enabled` is false.
class Progress : public Backend {
public:
    Progress(bool enabled, std::function<std::int64_t()> frames_written, std::FILE* out = stderr);
    ~Progress() override;  // ends a line left open, so that an error message starts on its own
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void on_refresh(const MonitorSample& sample) override;
    void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    void on_run_end(std::int64_t time_ns, int status) override;

private:
    void draw(std::int64_t time_ns);

    bool enabled_;
    std::function<std::int64_t()> frames_written_;
    std::FILE* out_;
    std::string scene_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
    bool line_open_ = false;
};

// True when standard error is a terminal: the only place a progress line belongs.
bool stderr_is_terminal();

}  // namespace treize

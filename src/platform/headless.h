// Back ends for tests and tools that need no window: the scene trace and the
// scene snapshots.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "frame/machine.h"
#include "platform/output_file.h"

namespace treize {

// One JSON object per scene, written as each scene returns.
std::string format_trace_line(const SceneReport& report);

// Writes the trace to a file; the file takes its name only when the run ends.
class TraceWriter : public Backend {
public:
    explicit TraceWriter(const std::filesystem::path& path);
    void on_scene_end(const SceneReport& report, const VgaState& vga) override;
    void on_run_end(std::int64_t time_ns, int status) override;
    // Throws OutputError if the trace could not be written.
    void finish();

private:
    OutputFile file_;
    bool finished_ = false;
};

// DIR/NN-<routine>.png right after each scene routine returns.
class SnapshotWriter : public Backend {
public:
    explicit SnapshotWriter(std::filesystem::path folder);
    void on_scene_end(const SceneReport& report, const VgaState& vga) override;

private:
    std::filesystem::path folder_;
};

}  // namespace treize

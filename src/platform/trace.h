// The scene trace: one JSON object per scene, written as each scene returns,
// with the CRC-32s of what it presented and of the VGA state it left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "platform/output_file.h"

namespace treize {

struct SceneTraceLine {
    SceneReport report;
    std::uint32_t presents_crc32;  // over every Frame the scene presented, in order
    std::uint32_t screen_crc32;    // the 64000 screen bytes at the scene's end
    std::uint32_t dac_crc32;       // the 768 DAC bytes (6-bit values) at the scene's end
};

// The line as the trace holds it, newline included.
std::string format_trace_line(const SceneTraceLine& line);

// Computes each scene's line from the presents it sees and the state each scene
// leaves; what becomes of a line is the subclass's business. The CRCs are only
// computed where a trace is wanted.
class SceneTrace : public Backend {
public:
    void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    void on_present(const Frame& frame) override;
    void on_scene_end(const SceneReport& report, const VgaState& vga) override;

protected:
    virtual void write_line(const std::string& line) = 0;

private:
    std::uint32_t presents_crc32_ = 0;
};

// Writes the trace to a file; the file takes its name only when the run ends.
class TraceWriter : public SceneTrace {
public:
    explicit TraceWriter(const std::filesystem::path& path, Existing existing = Existing::keep);
    // Throws OutputError if the trace could not be written. The trace takes
    // its name when the run ends, unless finish() is left to the caller
    // (which then names it after the run's other outputs, so that a second
    // signal while they are finished leaves no trace without them).
    void on_run_end(std::int64_t time_ns, int status) override;
    void finish();
    void finish_when_asked() { finish_at_run_end_ = false; }

protected:
    void write_line(const std::string& line) override;

private:
    OutputFile file_;
    bool finished_ = false;
    bool finish_at_run_end_ = true;
};

}  // namespace treize

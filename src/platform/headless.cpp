/*
 * Turns the report made at the end of each scene into files. TraceWriter adds one JSON line per
 * scene to a single file, committed when the run ends; SnapshotWriter writes a separate PNG of the
 * screen in its current palette.
 */
#include "platform/headless.h"

#include <cinttypes>

#include "platform/png_writer.h"

namespace treize {

std::string format_trace_line(const SceneReport& r) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "{\"index\":%d,\"scene\":\"%.*s\",\"presents\":%" PRId64
                  ",\"presents_crc32\":\"%08" PRIx32 "\",\"screen_crc32\":\"%08" PRIx32
                  "\",\"dac_crc32\":\"%08" PRIx32 "\",\"rand_draws\":%" PRId64
                  ",\"random_draws\":%" PRId64 ",\"virtual_ms\":%.3f}\n",
                  r.index, static_cast<int>(r.scene.size()), r.scene.data(), r.presents,
                  r.presents_crc32, r.screen_crc32, r.dac_crc32, r.rand_draws, r.random_draws,
                  static_cast<double>(r.virtual_ns) / 1e6);
    return line;
}

TraceWriter::TraceWriter(const std::filesystem::path& path) : file_(path) {}

void TraceWriter::on_scene_end(const SceneReport& report, const VgaState&) {
    const std::string line = format_trace_line(report);
    file_.write(line.data(), line.size());
    // Pushes the line out of the stream's buffer now instead of when it fills.
    std::fflush(file_.stream());
}

void TraceWriter::on_run_end(std::int64_t, int) { finish(); }

void TraceWriter::finish() {
    // Both the end of the run and a direct caller may come here. The flag is set before the
    // commit, so a commit that throws is not tried again.
    if (finished_) return;
    finished_ = true;
    file_.commit();
}

SnapshotWriter::SnapshotWriter(std::filesystem::path folder) : folder_(std::move(folder)) {
    create_output_folder(folder_);
}

void SnapshotWriter::on_scene_end(const SceneReport& report, const VgaState& vga) {
    char name[64];
    // Scene 3 named intro becomes 03-intro.png.
    std::snprintf(name, sizeof name, "%02d-%.*s.png", report.index,
                  static_cast<int>(report.scene.size()), report.scene.data());
    write_indexed_png(folder_ / name, vga.screen, vga.dac);
}

}  // namespace treize

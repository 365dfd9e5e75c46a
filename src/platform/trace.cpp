/*
 * Sums up each scene as one line of JSON, with checksums of its presented frames, final screen and
 * palette. The frame checksum builds up between scene begin and scene end, when the line is
 * formatted and handed to write_line; TraceWriter appends it to a file that finish() commits.
 */
#include "platform/trace.h"

#include <cinttypes>
#include <cstdio>

#include "platform/crc.h"

namespace treize {

std::string format_trace_line(const SceneTraceLine& line) {
    const SceneReport& r = line.report;
    char text[512];
    // Scene names go in unescaped, so they must hold no quotes or backslashes. A virtual_ns of
    // 1234567890 prints as 1234.568.
    std::snprintf(text, sizeof text,
                  "{\"index\":%d,\"scene\":\"%.*s\",\"presents\":%" PRId64
                  ",\"presents_crc32\":\"%08" PRIx32 "\",\"screen_crc32\":\"%08" PRIx32
                  "\",\"dac_crc32\":\"%08" PRIx32 "\",\"rand_draws\":%" PRId64
                  ",\"random_draws\":%" PRId64 ",\"virtual_ms\":%.3f}\n",
                  r.index, static_cast<int>(r.scene.size()), r.scene.data(), r.presents,
                  line.presents_crc32, line.screen_crc32, line.dac_crc32, r.rand_draws, r.random_draws,
                  static_cast<double>(r.virtual_ns) / 1e6);
    return text;
}

// Starting again from 0 drops frames presented before the scene itself began.
void SceneTrace::on_scene_begin(int, std::string_view, std::int64_t) { presents_crc32_ = 0; }

void SceneTrace::on_present(const Frame& frame) {
    // Chained from the previous value, so the order of the frames counts too.
    presents_crc32_ = crc32_of(presents_crc32_, frame.data(), frame.size());
}

void SceneTrace::on_scene_end(const SceneReport& report, const VgaState& vga) {
    write_line(format_trace_line({report, presents_crc32_, crc32_of(0, vga.screen.data(), vga.screen.size()),
                                  crc32_of(0, vga.dac.data(), vga.dac.size())}));
}

TraceWriter::TraceWriter(const std::filesystem::path& path, Existing existing)
    : file_(path, Durability::sync_each, existing) {}

void TraceWriter::write_line(const std::string& line) {
    file_.write(line.data(), line.size());
    // Flushed so that each line leaves the buffer as its scene ends.
    std::fflush(file_.stream());
}

void TraceWriter::on_run_end(std::int64_t, int) {
    if (finish_at_run_end_) finish();
}

void TraceWriter::finish() {
    if (finished_) return;
    // Set before the commit, so a later call does nothing even if the commit throws.
    finished_ = true;
    file_.commit();
}

}  // namespace treize

// The scene snapshots, kept until the end and written into a folder held by
// its descriptor.
#include "platform/snapshots.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/output_file.h"
#include "platform/output_folders.h"
#include "platform/output_paths.h"
#include "platform/png_writer.h"

namespace treize {

std::vector<PngText> snapshot_text(const RunFacts& run, const SceneReport& report, std::optional<std::int64_t> shown) {
    char virtual_ms[32];
    std::snprintf(virtual_ms, sizeof virtual_ms, "%.3f", static_cast<double>(report.virtual_ns) / 1e6);
    std::vector<PngText> text = {{std::string(run.clock.name), std::to_string(run.clock.value)},
                                 {"scene", std::to_string(report.index)},
                                 {"routine", std::string(report.scene)}};
    if (shown) text.push_back({"refresh", std::string("r").append(std::to_string(*shown))});
    text.insert(text.end(), {{"virtual_ms", virtual_ms}, {"pace", run.pace}, {"version", run.version}});
    return text;
}

SnapshotWriter::SnapshotWriter(std::filesystem::path folder, RunFacts run, Existing existing)
    : folder_(std::move(folder)), run_(std::move(run)), existing_(existing) {
    std::error_code error;
    if (std::filesystem::symlink_status(without_trailing_separators(folder_), error).type() !=
        std::filesystem::file_type::not_found)
        open_folder();
}

SnapshotWriter::~SnapshotWriter() {
    if (folder_fd_ >= 0) ::close(folder_fd_);
}

void SnapshotWriter::open_folder() {
    folder_fd_ = ::open(without_trailing_separators(folder_).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder_fd_ < 0) {
        const std::string shown = shown_path(folder_);
        if (errno == ELOOP)
            throw OutputError(shown + ": is a symbolic link; name the folder it points to, or remove the link");
        if (errno == ENOTDIR) throw OutputError(shown + ": exists and is not a folder");
        throw OutputError(describe_errno(folder_));
    }
    // Where there is no /proc, the folder is reached by its name.
    const std::filesystem::path through = "/proc/self/fd/" + std::to_string(folder_fd_);
    std::error_code error;
    through_ = std::filesystem::is_directory(through, error) ? through : folder_;
}

void SnapshotWriter::on_refresh(const MonitorSample& sample) {
    sampled_refresh_ = sample.refresh;
    sampled_generation_ = sample.vga.generation;
}

void SnapshotWriter::on_scene_end(const SceneReport& report, const VgaState& vga) {
    // Nothing written since the last refresh began: the screen is the one it
    // shows (a text-mode refresh shows black, not the screen).
    const bool shown = sampled_refresh_ && sampled_generation_ == vga.generation && vga.mode == DisplayMode::graphics;
    char name[64];
    std::snprintf(name, sizeof name, "%02d-%.*s.png", report.index,
                  static_cast<int>(report.scene.size()), report.scene.data());
    taken_.push_back({name, encode_indexed_png(vga.screen, vga.dac, single_picture_compression,
                                               snapshot_text(run_, report, shown ? sampled_refresh_ : std::nullopt))});
}

void SnapshotWriter::finish() {
    // A run stopped before its first scene ended makes no folder.
    if (taken_.empty()) return;
    const bool made = folder_fd_ < 0;
    if (made) {
        create_output_folder(folder_);
        open_folder();
    }
    // Name the folder the user asked for, not the way in.
    const auto named = [&](const std::string& name) { return folder_ / name; };
    const auto rethrow = [&](const OutputError& e) {
        std::string message = e.what();
        const std::string way_in = shown_path(through_);
        if (through_ != folder_ && message.compare(0, way_in.size(), way_in) == 0)
            message.replace(0, way_in.size(), shown_path(folder_));
        throw OutputError(message);
    };
    try {
        // Every file is written before any takes its name: a full disk then
        // leaves none of them.
        std::vector<std::unique_ptr<OutputFile>> files;
        for (const Snapshot& snapshot : taken_) {
            files.push_back(std::make_unique<OutputFile>(through_ / snapshot.name, Durability::sync_each, existing_));
            files.back()->write(snapshot.png.data(), snapshot.png.size());
            if (std::fflush(files.back()->stream()) != 0) throw OutputError(describe_errno(named(snapshot.name)));
        }
        for (auto& file : files) file->commit();
    } catch (const OutputError& e) {
        // A folder made for them goes too (rmdir takes only an empty folder, never a link).
        if (made) ::rmdir(without_trailing_separators(folder_).c_str());
        rethrow(e);
    }
    taken_.clear();
}

}  // namespace treize

// The scene snapshots, written into a folder held by its descriptor.
#include "platform/snapshots.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/output_file.h"
#include "platform/output_folders.h"
#include "platform/output_paths.h"
#include "platform/png_writer.h"

namespace treize {

SnapshotWriter::SnapshotWriter(std::filesystem::path folder, Existing existing)
    : folder_(std::move(folder)), existing_(existing) {
    create_output_folder(folder_);
    std::string name = folder_.string();
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    folder_fd_ = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder_fd_ < 0) {
        const std::string shown = shown_path(folder_);
        if (errno == ELOOP)
            throw OutputError(shown + ": is a symbolic link; name the folder it points to, or remove the link");
        throw OutputError(describe_errno(folder_));
    }
    // Where there is no /proc, the folder is reached by its name.
    const std::filesystem::path through = "/proc/self/fd/" + std::to_string(folder_fd_);
    std::error_code error;
    through_ = std::filesystem::is_directory(through, error) ? through : folder_;
}

SnapshotWriter::~SnapshotWriter() { ::close(folder_fd_); }

void SnapshotWriter::on_scene_end(const SceneReport& report, const VgaState& vga) {
    char name[64];
    std::snprintf(name, sizeof name, "%02d-%.*s.png", report.index,
                  static_cast<int>(report.scene.size()), report.scene.data());
    try {
        write_indexed_png(through_ / name, vga.screen, vga.dac, Durability::sync_each, single_picture_compression,
                          existing_);
    } catch (const OutputError& e) {
        // Name the folder the user asked for, not the way in.
        std::string message = e.what();
        const std::string way_in = shown_path(through_);
        if (through_ != folder_ && message.compare(0, way_in.size(), way_in) == 0)
            message.replace(0, way_in.size(), shown_path(folder_));
        throw OutputError(message);
    }
}

}  // namespace treize

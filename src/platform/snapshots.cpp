#include "platform/snapshots.h"

#include <cstdio>

#include "platform/output_file.h"
#include "platform/output_folders.h"
#include "platform/png_writer.h"

namespace treize {

SnapshotWriter::SnapshotWriter(std::filesystem::path folder, Existing existing)
    : folder_(std::move(folder)), existing_(existing) {
    create_output_folder(folder_);
}

void SnapshotWriter::on_scene_end(const SceneReport& report, const VgaState& vga) {
    char name[64];
    std::snprintf(name, sizeof name, "%02d-%.*s.png", report.index,
                  static_cast<int>(report.scene.size()), report.scene.data());
    write_indexed_png(folder_ / name, vga.screen, vga.dac, Durability::sync_each, single_picture_compression,
                      existing_);
}

}  // namespace treize

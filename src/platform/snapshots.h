// Scene snapshots: DIR/NN-<routine>.png of the screen right after each scene
// routine returns, an indexed PNG in the DAC's colours. They are kept in memory
// during the run and written together when asked, after the other outputs, so
// that a run that fails or is killed leaves none of them. The folder is opened
// once, never through a link, and every snapshot goes in through that
// descriptor, so a link put at the folder's name sends none elsewhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "platform/output_file.h"

namespace treize {

class SnapshotWriter : public Backend {
public:
    // Opens the folder if it exists (made at finish() otherwise); throws
    // OutputError if the name is a link or no folder.
    explicit SnapshotWriter(std::filesystem::path folder, Existing existing = Existing::keep);
    ~SnapshotWriter() override;
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    void on_scene_end(const SceneReport& report, const VgaState& vga) override;
    // Makes the folder if it is missing and writes every snapshot taken, each
    // whole; throws OutputError naming the file that failed.
    void finish();

private:
    struct Snapshot {
        std::string name;
        std::vector<std::uint8_t> png;
    };
    void open_folder();

    std::filesystem::path folder_;
    Existing existing_;
    int folder_fd_ = -1;
    std::filesystem::path through_;  // the way into the held folder that files are written by
    std::vector<Snapshot> taken_;
};

}  // namespace treize

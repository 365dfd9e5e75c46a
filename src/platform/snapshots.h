// Scene snapshots: DIR/NN-<routine>.png right after each scene routine returns,
// an indexed PNG of the screen in the DAC's colours. The folder is opened once,
// never through a link, and every snapshot goes in through that descriptor, so
// a link put at the folder's name during the run sends none elsewhere.
#pragma once

#include <filesystem>

#include "machine/machine.h"
#include "platform/output_file.h"

namespace treize {

class SnapshotWriter : public Backend {
public:
    // Makes the folder if it is missing; throws OutputError if it cannot, or if
    // the name is a link or no folder.
    explicit SnapshotWriter(std::filesystem::path folder, Existing existing = Existing::keep);
    ~SnapshotWriter() override;
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    void on_scene_end(const SceneReport& report, const VgaState& vga) override;

private:
    std::filesystem::path folder_;
    Existing existing_;
    int folder_fd_ = -1;
    std::filesystem::path through_;  // the way into the held folder that files are written by
};

}  // namespace treize

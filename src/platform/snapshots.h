// Scene snapshots: DIR/NN-<routine>.png right after each scene routine returns,
// an indexed PNG of the screen in the DAC's colours.
#pragma once

#include <filesystem>

#include "machine/machine.h"
#include "platform/output_file.h"

namespace treize {

class SnapshotWriter : public Backend {
public:
    explicit SnapshotWriter(std::filesystem::path folder, Existing existing = Existing::keep);
    void on_scene_end(const SceneReport& report, const VgaState& vga) override;

private:
    std::filesystem::path folder_;
    Existing existing_;
};

}  // namespace treize

// Scene snapshots: DIR/NN-<routine>.png of the screen right after each scene
// routine returns, an indexed PNG in the DAC's colours, whose text chunks name
// the run, the scene, the machine clock then and, when the monitor showed that
// very screen, the refresh that showed it. They are kept in memory
// during the run and written together when asked, after the other outputs, so
// that a run that fails or is killed leaves none of them. The folder is opened
// once, never through a link, and every snapshot goes in through that
// descriptor, so a link put at the folder's name sends none elsewhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "platform/output_file.h"
#include "platform/png_writer.h"

namespace treize {

// The chunks of the snapshot of the scene `report` ends: the run's clock, the
// scene's number and routine, the refresh on screen when nothing was drawn
// since it began (`shown`; otherwise none: the screen as the routine returns
// may hold drawing that no refresh showed), the machine clock at its end in
// milliseconds (as the trace's virtual_ms), the pace and the version.
std::vector<PngText> snapshot_text(const RunFacts& run, const SceneReport& report, std::optional<std::int64_t> shown);

class SnapshotWriter : public Backend {
public:
    // Opens the folder if it exists (made at finish() otherwise); throws
    // OutputError if the name is a link or no folder. `run` is named in every
    // snapshot.
    SnapshotWriter(std::filesystem::path folder, RunFacts run, Existing existing = Existing::keep);
    ~SnapshotWriter() override;
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    void on_refresh(const MonitorSample& sample) override;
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
    RunFacts run_;
    Existing existing_;
    int folder_fd_ = -1;
    std::filesystem::path through_;  // the way into the held folder that files are written by
    std::vector<Snapshot> taken_;
    // The last refresh sampled and the VGA's generation then.
    std::optional<std::int64_t> sampled_refresh_;
    std::uint64_t sampled_generation_ = 0;
};

}  // namespace treize

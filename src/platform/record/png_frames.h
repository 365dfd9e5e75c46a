// A folder of frames: one indexed PNG per new picture, named by its refresh
// number since the recording began (000000.png, ...), and frames.csv listing
// each with its time and the run's refresh; each PNG's text chunks name the
// run, its refresh and moment. The folder is written under a random name beside the
// target and takes the target's name only when complete, so a folder with the
// target's name always holds a whole recording. Its files go in through a
// descriptor of it, so that moving it, or a link put in its place, cannot send
// them anywhere else. The pictures are compressed and written on a few
// threads; what is written does not depend on how many.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/output_file.h"
#include "platform/png_writer.h"
#include "platform/record/recorder.h"

namespace treize {

class PngFrames : public PictureSink {
public:
    // Throws OutputError if the target exists and is not an empty folder (with
    // Existing::replace: if it holds anything but a recording's frames), or if
    // the temporary folder cannot be made. `threads` 0: one per core this
    // process may run on, at most 8. Without `run` the frames hold no text.
    explicit PngFrames(const std::filesystem::path& folder, int threads = 0, Existing existing = Existing::keep,
                       std::optional<RunFacts> run = std::nullopt);
    ~PngFrames() override;
    PngFrames(const PngFrames&) = delete;
    PngFrames& operator=(const PngFrames&) = delete;

    void begin_recording(std::int64_t first_refresh) override { first_refresh_ = first_refresh; }
    void add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) override;
    void finish(std::int64_t end_tick) override;

private:
    class Writers;
    // Throws the failure of the earliest picture that could not be written.
    void throw_if_failed();

    std::filesystem::path target_;
    Existing existing_;
    std::optional<RunFacts> run_;
    std::filesystem::path built_;      // the folder being built, beside the target
    int built_fd_ = -1;                // held open while it is built
    std::filesystem::path temporary_;  // the way into it that files are written by
    std::string index_;  // frames.csv, written last
    std::int64_t first_refresh_ = 0;  // the run's refresh of the recording's first
    bool committed_ = false;
    std::unique_ptr<Writers> writers_;
};

// "000123.png": the file of refresh 123.
std::string frame_file_name(std::int64_t refresh);

}  // namespace treize

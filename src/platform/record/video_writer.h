// Video files through libavformat and libavcodec: one encoded frame per distinct
// picture, stamped in the recorder's ticks, each lasting until the next.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/record/recorder.h"

namespace treize {

enum class VideoKind {
    // Matroska, lossless H.264 in RGB (High 4:4:4, qp 0), 320 x 200 with a 5:6
    // sample aspect: every refresh decodes back to the monitor's colours exactly.
    mkv_lossless_archive,
    // MP4, H.264 yuv420p, 1600 x 1200 (each pixel 5 wide and 6 tall), BT.709.
    mp4_for_sharing,
};

// Opens the file (nameless until finish()); throws OutputError.
std::unique_ptr<PictureSink> open_video_writer(const std::filesystem::path& path, VideoKind kind,
                                               TickRate rate, Existing existing = Existing::keep);

}  // namespace treize

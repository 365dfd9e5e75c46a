// Video files through libavformat and libavcodec: one encoded frame per distinct
// picture, stamped in the recorder's ticks, each lasting until the next.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/record/recorder.h"

namespace treize {

// Opens `settings.output` (nameless until finish()) for its format: .mkv,
// lossless H.264 in RGB (High 4:4:4, qp 0), 320 x 200 with a 5:6 sample aspect,
// every refresh decoding back to the monitor's colours exactly; .mp4, H.264
// yuv420p, 1600 x 1200 (each pixel 5 wide and 6 tall), BT.709, at the
// settings' quality and preset. Both carry the settings' facts as tags and a
// chapter per scene, and the same settings give the same bytes. Throws
// OutputError.
std::unique_ptr<PictureSink> open_video_writer(const RecordSettings& settings, TickRate rate);

}  // namespace treize

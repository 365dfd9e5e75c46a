// The sink for each format: PNG frames here, videos and GIFs in the encoders'
// module, loaded the first time one is asked for.
#include "platform/module.h"
#include "platform/record/png_frames.h"
#include "platform/record/recorder.h"

namespace treize {

std::unique_ptr<PictureSink> open_picture_sink(const RecordSettings& settings) {
    const TickRate rate = tick_rate_for(settings);
    if (settings.format == RecordFormat::png_folder)
        return std::make_unique<PngFrames>(settings.output, 0, settings.existing);
    // Videos and GIFs: the encoders' module, loaded the first time.
    using OpenEncoder = PictureSink*(const RecordSettings&, TickRate);
    const Module& module = shared_module("treize-record", "video and GIF");
    auto* open = reinterpret_cast<OpenEncoder*>(module.entry("treize_open_encoder"));
    return std::unique_ptr<PictureSink>(open(settings, rate));
}

}  // namespace treize

// The entry of the module treize-record: the sinks that encode, made for
// open_picture_sink in the program that loads the module.
#include "platform/output_error.h"
#include "platform/record/gif_writer.h"
#include "platform/record/recorder.h"
#include "platform/record/video_writer.h"

extern "C" treize::PictureSink* treize_open_encoder(const treize::RecordSettings& settings, treize::TickRate rate) {
    using namespace treize;
    switch (settings.format) {
    case RecordFormat::mkv:
    case RecordFormat::mp4:
    case RecordFormat::webm:
        return open_video_writer(settings, rate).release();
    case RecordFormat::gif:
        return new GifWriter(settings.output, settings.scale, settings.square_pixels, settings.existing,
                             settings.facts);
    case RecordFormat::png_folder:
        break;
    }
    throw OutputError(shown_path(settings.output) + ": not an encoded format");
}

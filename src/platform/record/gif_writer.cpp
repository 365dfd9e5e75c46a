/*
 * Streams an animated GIF through giflib into an output file. Pictures given to add_picture go to
 * the plan, which hands its results back through start, for what precedes the first image, and
 * image, for the pixels. The first refresh has to be set before start runs, because the comment
 * quotes it. giflib's bytes reach the file through write_gif_bytes, which keeps a failed write's
 * errno for the error message. The file is committed only once finish has closed the GIF.
 */
#include "platform/record/gif_writer.h"

#include <gif_lib.h>

#include <cerrno>
#include <string>

#include "machine/dac.h"
#include "machine/machine.h"
#include "platform/clock_text.h"

namespace treize {

namespace {

// Owns a giflib colour map for one scope. giflib copies the colours handed to it, both here and
// when a descriptor is written, so the array and the map can go as soon as the call is done.
struct ColourMap {
    ColorMapObject* map;
    explicit ColourMap(const Palette& dac) {
        GifColorType colours[256];
        for (int i = 0; i < 256; ++i) {
            const auto k = static_cast<std::size_t>(3 * i);
            colours[i] = {expand_component(dac[k]), expand_component(dac[k + 1]),
                          expand_component(dac[k + 2])};
        }
        map = GifMakeMapObject(256, colours);
    }
    ~ColourMap() { GifFreeMapObject(map); }
    ColourMap(const ColourMap&) = delete;
    ColourMap& operator=(const ColourMap&) = delete;
};

// The comment: one "name: value" line a fact, under the names of a video's
// tags, then the run's refresh of the first image and its moment.
std::string comment_text(const RecordingFacts& facts, std::int64_t first_refresh) {
    const std::pair<const char*, const std::string&> named[] = {
        {"title", facts.title}, {"version", facts.version}, {"seed", facts.seed},        {"clock", facts.clock},
        {"pace", facts.pace},   {"stretch", facts.stretch}, {"pictures", facts.pictures}};
    std::string text;
    for (const auto& [key, value] : named)
        if (!value.empty()) text.append(key).append(": ").append(value).append("\n");
    // This line and the next are written even when all the facts are empty. The moment is rounded
    // up, so it never names a time before the refresh.
    text.append("refresh: r").append(std::to_string(first_refresh)).append("\n");
    text.append("moment: ")
        .append(clock_text(refresh_time_ns(first_refresh), ClockDigits::thousandths, ClockRounding::up));
    return text;
}

}  // namespace

int write_gif_bytes(GifFileType* gif, const unsigned char* data, int size) {
    auto* writer = static_cast<GifWriter*>(gif->UserData);
    const std::size_t written =
        std::fwrite(data, 1, static_cast<std::size_t>(size), writer->file_.stream());
    // A short fwrite may leave errno at zero; EIO stands in, because zero in write_errno_ means
    // that no write failed.
    if (written != static_cast<std::size_t>(size)) writer->write_errno_ = errno ? errno : EIO;
    return static_cast<int>(written);
}

GifWriter::GifWriter(const std::filesystem::path& path, int scale, bool square_pixels, Existing existing,
                     RecordingFacts facts)
    : file_(path, Durability::sync_each, existing),
      size_{scale, square_pixels},
      plan_(*this),
      facts_(std::move(facts)) {
    int error = 0;
    gif_ = EGifOpen(this, write_gif_bytes, &error);
    if (!gif_) throw OutputError(shown_path(file_.target()) + ": " + GifErrorString(error));
    // Has to precede start: the version stamp goes out with the screen descriptor, and the loop,
    // comment and delay blocks belong to GIF89a.
    EGifSetGifVersion(gif_, true);
}

GifWriter::~GifWriter() {
    if (gif_) EGifCloseFile(gif_, nullptr);
}

void GifWriter::fail() const {
    // The system's reason for a failed write says more than giflib's code, so it goes first;
    // describe_errno takes it from errno.
    if (write_errno_) {
        errno = write_errno_;
        throw OutputError(describe_errno(file_.target()));
    }
    throw OutputError(shown_path(file_.target()) + ": " + GifErrorString(gif_ ? gif_->Error : 0));
}

void GifWriter::add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) {
    plan_.add_picture(screen, dac, tick);
}

void GifWriter::start(const Palette& global_dac) {
    const ColourMap map(global_dac);
    if (EGifPutScreenDesc(gif_, size_.width(), size_.height(), 8, 0, map.map) == GIF_ERROR) fail();
    // Loop for ever, as a clip in a page is expected to.
    static const unsigned char application[] = "NETSCAPE2.0";
    static const unsigned char loop_forever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, application) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 3, loop_forever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        fail();
    if (EGifPutComment(gif_, comment_text(facts_, first_refresh_).c_str()) == GIF_ERROR) fail();
}

void GifWriter::image(const Box& area, const Frame& screen, const Palette& dac, bool own_palette, int delay_cs) {
    GraphicsControlBlock control{};
    // The image stays on screen, so the next one need cover only the area that changed.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay_cs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
        GIF_ERROR)
        fail();

    // giflib keeps a copy of the last image's own palette and drops it unfreed
    // when the next image has none: give it back first.
    if (!own_palette && gif_->Image.ColorMap) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    const ColourMap map(dac);
    const Box out = output_area(area, size_);
    if (EGifPutImageDesc(gif_, out.x, out.y, out.width, out.height, false, own_palette ? map.map : nullptr) ==
        GIF_ERROR)
        fail();
    expand_area(screen, area, size_, pixels_);
    for (int k = 0; k < out.height; ++k)
        if (EGifPutLine(gif_, pixels_.data() + static_cast<std::size_t>(k * out.width), out.width) == GIF_ERROR)
            fail();
}

void GifWriter::finish(std::int64_t end_tick) {
    // Comes before the close, as the plan may still have images to write through gif_.
    plan_.finish(end_tick);
    int error = 0;
    GifFileType* gif = gif_;
    // Cleared before closing, because giflib frees the handle even when closing fails and the
    // destructor would close it again. fail() reads gif_, so the errors are thrown here instead.
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) {
        if (write_errno_) {
            errno = write_errno_;
            throw OutputError(describe_errno(file_.target()));
        }
        throw OutputError(shown_path(file_.target()) + ": " + GifErrorString(error));
    }
    file_.commit();
}

}  // namespace treize

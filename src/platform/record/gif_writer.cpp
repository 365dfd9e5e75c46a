#include "platform/record/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/geometry.h"

#include "machine/dac.h"

namespace treize {

namespace {

constexpr int hundredths_per_tick = 2;
constexpr int longest_delay_cs = 65535;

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

// The smallest rectangle holding every pixel in which the two screens differ.
Box changed_rectangle(const Frame& a, const Frame& b) {
    int top = screen_height, bottom = -1, left = screen_width, right = -1;
    for (int y = 0; y < screen_height; ++y) {
        const std::uint8_t* ra = a.data() + y * screen_width;
        const std::uint8_t* rb = b.data() + y * screen_width;
        if (std::memcmp(ra, rb, screen_width) == 0) continue;
        top = std::min(top, y);
        bottom = y;
        int x0 = 0;
        while (ra[x0] == rb[x0]) ++x0;
        int x1 = screen_width - 1;
        while (ra[x1] == rb[x1]) --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    if (bottom < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

int write_gif_bytes(GifFileType* gif, const unsigned char* data, int size) {
    auto* writer = static_cast<GifWriter*>(gif->UserData);
    const std::size_t written =
        std::fwrite(data, 1, static_cast<std::size_t>(size), writer->file_.stream());
    if (written != static_cast<std::size_t>(size)) writer->write_errno_ = errno ? errno : EIO;
    return static_cast<int>(written);
}

// The heights of a 4:3 picture, at each scale.
constexpr int four_three_height = 240;

GifWriter::GifWriter(const std::filesystem::path& path, int scale, bool square_pixels, Existing existing)
    : file_(path, Durability::sync_each, existing),
      scale_(scale),
      height_((square_pixels ? screen_height : four_three_height) * scale) {
    int error = 0;
    gif_ = EGifOpen(this, write_gif_bytes, &error);
    if (!gif_) throw OutputError(shown_path(file_.target()) + ": " + GifErrorString(error));
    EGifSetGifVersion(gif_, true);
}

GifWriter::~GifWriter() {
    if (gif_) EGifCloseFile(gif_, nullptr);
}

void GifWriter::fail() const {
    if (write_errno_) {
        errno = write_errno_;
        throw OutputError(describe_errno(file_.target()));
    }
    throw OutputError(shown_path(file_.target()) + ": " + GifErrorString(gif_ ? gif_->Error : 0));
}

void GifWriter::add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) {
    if (has_pending_) write_pending(tick);
    pending_screen_ = screen;
    pending_dac_ = dac;
    pending_tick_ = tick;
    has_pending_ = true;
}

void GifWriter::write_start() {
    global_dac_ = pending_dac_;
    const ColourMap map(global_dac_);
    if (EGifPutScreenDesc(gif_, screen_width * scale_, height_, 8, 0, map.map) ==
        GIF_ERROR)
        fail();
    // Loop for ever, as a clip in a page is expected to.
    static const unsigned char application[] = "NETSCAPE2.0";
    static const unsigned char loop_forever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, application) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 3, loop_forever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        fail();
    started_ = true;
}

void GifWriter::write_pending(std::int64_t until_tick) {
    std::int64_t delay = (until_tick - pending_tick_) * hundredths_per_tick;
    Box area{0, 0, screen_width, screen_height};
    if (!started_) {
        write_start();
    } else if (pending_dac_ == shown_dac_) {
        area = changed_rectangle(shown_screen_, pending_screen_);
    }
    write_image(area.x, area.y, area.width, area.height, pending_screen_, pending_dac_,
                static_cast<int>(std::min<std::int64_t>(delay, longest_delay_cs)));
    shown_screen_ = pending_screen_;
    shown_dac_ = pending_dac_;
    // A delay beyond what one image can say goes on in images of one unchanged pixel.
    for (delay -= longest_delay_cs; delay > 0; delay -= longest_delay_cs)
        write_image(0, 0, 1, 1, pending_screen_, pending_dac_,
                    static_cast<int>(std::min<std::int64_t>(delay, longest_delay_cs)));
}

void GifWriter::write_image(int left, int top, int width, int height, const Frame& screen,
                            const Palette& dac, int delay_cs) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay_cs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
        GIF_ERROR)
        fail();

    const bool own_palette = dac != global_dac_;
    // giflib keeps a copy of the last image's own palette and drops it unfreed
    // when the next image has none: give it back first.
    if (!own_palette && gif_->Image.ColorMap) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    const ColourMap map(dac);
    const int out_top = first_row(top);
    if (EGifPutImageDesc(gif_, left * scale_, out_top, width * scale_, first_row(top + height) - out_top,
                         false, own_palette ? map.map : nullptr) == GIF_ERROR)
        fail();
    std::vector<GifPixelType> line(static_cast<std::size_t>(width * scale_));
    for (int y = top; y < top + height; ++y) {
        const std::uint8_t* source = screen.data() + y * screen_width + left;
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < scale_; ++k) line[static_cast<std::size_t>(x * scale_ + k)] = source[x];
        for (int k = first_row(y); k < first_row(y + 1); ++k)
            if (EGifPutLine(gif_, line.data(), width * scale_) == GIF_ERROR) fail();
    }
}

void GifWriter::finish(std::int64_t end_tick) {
    if (has_pending_) write_pending(end_tick);
    has_pending_ = false;
    int error = 0;
    GifFileType* gif = gif_;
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

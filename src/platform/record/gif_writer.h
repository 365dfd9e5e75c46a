// Animated GIF through giflib, for short clips: the images that GifPlan works
// out (gif_plan.h), 320 x 240 at scale 1, 640 x 480 at scale 2, unless square
// pixels are asked for (320 x 200 times the scale). A comment before the first
// image names what the recording was made from and the run's refresh it opens
// at, so that any frame of it can be made again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "machine/vga.h"
#include "platform/output_file.h"
#include "platform/record/gif_plan.h"
#include "platform/record/recorder.h"

struct GifFileType;

namespace treize {

class GifWriter : public PictureSink, private GifImages {
public:
    // `scale` 1 to 4 gives 320 x 240 to 1280 x 960 (320 x 200 to 1280 x 800 with
    // `square_pixels`). `facts` go into the comment. Throws OutputError.
    GifWriter(const std::filesystem::path& path, int scale, bool square_pixels = false,
              Existing existing = Existing::keep, RecordingFacts facts = {});
    ~GifWriter() override;
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    void begin_recording(std::int64_t first_refresh) override { first_refresh_ = first_refresh; }
    void add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) override;
    void finish(std::int64_t end_tick) override;

private:
    void start(const Palette& global_dac) override;
    void image(const Box& area, const Frame& screen, const Palette& dac, bool own_palette, int delay_cs) override;
    [[noreturn]] void fail() const;

    OutputFile file_;
    GifFileType* gif_ = nullptr;
    GifSize size_;
    GifPlan plan_;
    RecordingFacts facts_;
    std::int64_t first_refresh_ = 0;
    std::vector<std::uint8_t> pixels_;  // the image being written, in output pixels
    int write_errno_ = 0;

    friend int write_gif_bytes(GifFileType*, const unsigned char*, int);
};

}  // namespace treize

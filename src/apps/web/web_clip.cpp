// The page's "save as video": a scene, or a stretch between two moments, as
// `treize-tool record --fps N --size WxH` records it: the same recorder and
// ticks, a frame at every tick (the refresh shown at it, repeats included),
// each screen pixel repeated into 640 x 480 or 1600 x 1200 as the native
// video's rows are. The page's encoder (run/clip_encoder.js) encodes and muxes
// the frames it is handed, and each hand-over waits for it to keep up: a quick
// headless run beside the page's own, never ahead of the encoder.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "apps/run_options.h"
#include "apps/scene_timing.h"
#include "demo/demo.h"
#include "machine/dac.h"
#include "machine/machine.h"
#include "machine/moment.h"
#include "machine/run_control.h"
#include "platform/output_error.h"
#include "platform/record/gif_plan.h"
#include "platform/record/recorder.h"
#include "platform/scene_range.h"

namespace treize {

namespace {

// A new picture, `width` x `height` RGBA, shown from the next frames on.
EM_JS(void, page_clip_picture, (int width, int height, const std::uint8_t* rgba),
      { Module.page.clipPicture(width, height, HEAPU8.subarray(rgba, rgba + width * height * 4)); });

// The frames of ticks `from` to `to` (not included), each the picture last
// handed; resolves once the encoder has room for more.
EM_ASYNC_JS(void, page_clip_frames, (double from, double to), { await Module.page.clipFrames(from, to); });

class PageClip : public PictureSink {
public:
    explicit PageClip(int scale) : size_{scale} {}

    void add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) override {
        if (shown_) page_clip_frames(static_cast<double>(tick_), static_cast<double>(tick));
        expand(screen, dac);
        page_clip_picture(size_.width(), size_.height(), rgba_.data());
        tick_ = tick;
        shown_ = true;
    }
    void finish(std::int64_t end_tick) override {
        if (shown_) page_clip_frames(static_cast<double>(tick_), static_cast<double>(end_tick));
    }

private:
    // The screen at the video's size, its rows as first_row repeats them and
    // each colour as the monitor shows it.
    void expand(const Frame& screen, const Palette& dac) {
        expand_area(screen, {0, 0, screen_width, screen_height}, size_, indices_);
        const auto rgb = expand_palette(dac);
        rgba_.resize(indices_.size() * 4);
        for (std::size_t i = 0; i < indices_.size(); ++i) {
            const std::uint8_t* colour = rgb.data() + 3 * indices_[i];
            rgba_[4 * i] = colour[0];
            rgba_[4 * i + 1] = colour[1];
            rgba_[4 * i + 2] = colour[2];
            rgba_[4 * i + 3] = 255;
        }
    }

    GifSize size_;
    std::vector<std::uint8_t> indices_;
    std::vector<std::uint8_t> rgba_;
    std::int64_t tick_ = 0;
    bool shown_ = false;
};

// Where the refresh that the monitor shows at `moment` begins, as `record
// --at` and `--until` take a moment; nothing past the run's end.
std::optional<std::int64_t> refresh_start(std::string_view moment, const std::array<SceneSpan, scene_count>& spans) {
    const MomentChoice choice = choose_moment(moment);
    if (!choice.target) return std::nullopt;
    const auto time_ns = moment_in_run(*choice.target, spans);
    if (!time_ns) return std::nullopt;
    return refresh_time_ns(moment_refresh(*choice.target, *time_ns));
}

}  // namespace

}  // namespace treize

// `seed` and `pace` as the run's address gives them. `scene` 1 to 11 records
// that scene; 0 records from the moment `at` up to the moment `until` (the
// command line's moments: "83.2"), at the period pace. `scale` 2 or 5: 640 x 480
// or 1600 x 1200; `fps` the frames a second. The status: 0 when the page's
// encoder has every frame, 1 when a picture stopped the run first, 2 when the
// stretch is no stretch of this run.
extern "C" EMSCRIPTEN_KEEPALIVE int treize_clip(const char* seed, const char* pace, int scene, const char* at,
                                                const char* until, int scale, int fps) {
    using namespace treize;
    MachineOptions options;
    options.picture_folder = "/pictures";
    options.seed = parse_seed(seed);
    parse_pace(pace, options.pace);
    std::optional<std::int64_t> from_ns;
    std::optional<std::int64_t> to_ns;
    if (scene == 0) {
        const auto spans = time_scenes(options);
        from_ns = refresh_start(at, spans);
        to_ns = refresh_start(until, spans);
        if (!from_ns || !to_ns || *to_ns <= *from_ns) return 2;
    }
    Machine m(options);
    Recorder recorder(std::make_unique<PageClip>(scale), TickRate{fps, 1}, "clip");
    SceneRange scenes(scene == 0 ? 1 : scene, scene == 0 ? scene_count : scene, recorder);
    std::optional<MomentRange> moments;
    if (scene == 0) moments.emplace(*from_ns, *to_ns, recorder, RunControl(m));
    m.backends = {moments ? static_cast<Backend*>(&*moments) : &scenes};
    try {
        return run_on_machine(m, demo_program) == 0 ? 0 : 1;
    } catch (const OutputError&) {
        return 1;  // nothing recorded: the run ended first
    }
}

// The page's "save this scene as a GIF": one scene recorded as
// `treize-tool record --from N --to N scene.gif` records it, with the same
// recorder, ticks and images (GifPlan), 320 x 240; the page's encoder
// (check_worker.js) writes the images it is handed. A quick headless run
// beside the page's own: the scenes before run unseen, nothing sleeps.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "apps/run_options.h"
#include "demo/demo.h"
#include "machine/clock.h"
#include "machine/dac.h"
#include "machine/machine.h"
#include "platform/output_error.h"
#include "platform/record/gif_plan.h"
#include "platform/record/recorder.h"
#include "platform/scene_range.h"

namespace treize {

namespace {

// The GIF's size and global palette (768 bytes, 8 bits a component).
EM_JS(void, page_gif_start, (int width, int height, const std::uint8_t* palette), {
    Module.page.gifStart(width, height, HEAPU8.slice(palette, palette + 768));
});

// One image, in output pixels; `palette` is null for the global one; `done_ms`
// how much of the scene the GIF holds with it.
EM_JS(void, page_gif_image,
      (int x, int y, int width, int height, const std::uint8_t* pixels, const std::uint8_t* palette, int delay_cs,
       double done_ms),
      {
          Module.page.gifImage(x, y, width, height, HEAPU8.subarray(pixels, pixels + width * height),
                               palette ? HEAPU8.slice(palette, palette + 768) : null, delay_cs, done_ms);
      });

class PageGif : public PictureSink, private GifImages {
public:
    void add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) override {
        plan_.add_picture(screen, dac, tick);
        // The images so far end at this tick.
        done_ms_ = static_cast<double>(tick) * 1000.0 / static_cast<double>(gif_rate.num);
    }
    void finish(std::int64_t end_tick) override {
        done_ms_ = static_cast<double>(end_tick) * 1000.0 / static_cast<double>(gif_rate.num);
        plan_.finish(end_tick);
    }

private:
    void start(const Palette& global_dac) override {
        page_gif_start(size_.width(), size_.height(), expand_palette(global_dac).data());
    }
    void image(const Box& area, const Frame& screen, const Palette& dac, bool own_palette, int delay_cs) override {
        const Box out = output_area(area, size_);
        expand_area(screen, area, size_, pixels_);
        if (!own_palette) {
            page_gif_image(out.x, out.y, out.width, out.height, pixels_.data(), nullptr, delay_cs, done_ms_);
            return;
        }
        page_gif_image(out.x, out.y, out.width, out.height, pixels_.data(), expand_palette(dac).data(), delay_cs,
                       done_ms_);
    }

    GifSize size_{};
    GifPlan plan_{*this};
    std::vector<std::uint8_t> pixels_;
    double done_ms_ = 0;
};

}  // namespace

}  // namespace treize

// `seed` and `pace` as the run's address gives them; `scene` 1 to 11. The
// status of the run: 0 when the GIF is whole (the page's encoder has every
// image), non-zero when a picture stopped the run first.
extern "C" EMSCRIPTEN_KEEPALIVE int treize_scene_gif(const char* seed, const char* pace, int scene) {
    using namespace treize;
    MachineOptions options;
    options.picture_folder = "/pictures";
    options.seed = parse_seed(seed);
    parse_pace(pace, options.pace);
    Machine m(options);
    Recorder recorder(std::make_unique<PageGif>(), gif_rate, "scene.gif");
    SceneRange scenes(scene, scene, recorder);
    m.backends = {&scenes};
    try {
        return run_on_machine(m, demo_program);
    } catch (const OutputError&) {
        return 1;  // nothing recorded: the run ended first
    }
}

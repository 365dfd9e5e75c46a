#include "frame/demo.h"

#include <charconv>

#include "display/display.h"
#include "frame/crc.h"
#include "frame/machine.h"
#include "frame/services.h"
#include "scenes/scenes.h"

namespace treize {

const std::array<SceneEntry, 11> demo_scenes = {{
    {"show_title_card", show_title_card},
    {"run_sun_intro", [] { run_sun_intro(); }},
    {"run_drifting_diamond", run_drifting_diamond},
    {"run_diamond_stamps", run_diamond_stamps},
    {"run_wandering_diamond", run_wandering_diamond},
    {"run_heart_stamps", run_heart_stamps},
    {"run_heart_and_arrow_stamps", run_heart_and_arrow_stamps},
    {"run_paced_wandering_diamond", run_paced_wandering_diamond},
    {"run_five_diamonds", run_five_diamonds},
    {"run_slide_show", [] { run_slide_show(); }},
    {"run_fountain", run_fountain},
}};

int find_scene(std::string_view name) {
    for (std::size_t i = 0; i < demo_scenes.size(); ++i)
        if (demo_scenes[i].name == name) return static_cast<int>(i) + 1;
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error == std::errc{} && end == name.data() + name.size() && number >= 1 &&
        number <= static_cast<int>(demo_scenes.size()))
        return number;
    return 0;
}

namespace {

// Runs one scene routine between the reports that the back ends receive.
void run_scene(int number) {
    Machine& m = machine();
    const SceneEntry& scene = demo_scenes[static_cast<std::size_t>(number - 1)];
    for (Backend* b : m.backends) b->on_scene_begin(number, scene.name, m.now_ns);
    m.presents = 0;
    m.presents_crc32 = 0;
    m.rand_draws = 0;
    m.random_draws = 0;
    scene.routine();
    const SceneReport report{number,
                             scene.name,
                             m.presents,
                             m.presents_crc32,
                             crc32_of(0, m.vga.screen.data(), m.vga.screen.size()),
                             crc32_of(0, m.vga.dac.data(), m.vga.dac.size()),
                             m.rand_draws,
                             m.random_draws,
                             m.now_ns};
    for (Backend* b : m.backends) b->on_scene_end(report, m.vga);
}

}  // namespace

void begin_scene() {
    fill_screen(0);
    for (std::uint8_t i = 0; i < 64; ++i) {
        wait_ms(8);
        set_palette_entry(1, i, i, i);
    }
}

std::int32_t run_demo() {
    set_graphics_mode();
    run_scene(1);
    run_scene(2);
    set_text_mode();
    set_graphics_mode();
    for (int number = 3; number <= 11; ++number) {
        begin_scene();
        run_scene(number);
    }
    set_text_mode();
    return 0;
}

}  // namespace treize

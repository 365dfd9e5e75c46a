/*
 * Plays the scenes of one table in order, between the mode set that opens the run and the text
 * mode that closes it. run_demo walks the table by 1-based number, and run_scene puts the begin
 * and end reports around each routine. From scene 3 on, begin_scene prepares the screen first.
 * find_scene maps a name or a written number to the same numbering.
 */
#include "frame/demo.h"

#include <charconv>

#include "display/display.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "scenes/scenes.h"

namespace treize {

namespace {

// Scene routines are called for their effect; two of them return a 0 that the
// run ignores, so every entry of the table goes through the same call.
template <auto routine>
void call_scene() {
    routine();
}

}  // namespace

// A row removed without lowering scene_count still compiles, and leaves a null routine at the end
// for run_scene to call.
const std::array<SceneEntry, scene_count> demo_scenes = {{
    {"show_title_card", call_scene<show_title_card>},
    {"run_sun_intro", call_scene<run_sun_intro>},
    {"run_drifting_diamond", call_scene<run_drifting_diamond>},
    {"run_diamond_stamps", call_scene<run_diamond_stamps>},
    {"run_wandering_diamond", call_scene<run_wandering_diamond>},
    {"run_heart_stamps", call_scene<run_heart_stamps>},
    {"run_heart_and_arrow_stamps", call_scene<run_heart_and_arrow_stamps>},
    {"run_paced_wandering_diamond", call_scene<run_paced_wandering_diamond>},
    {"run_five_diamonds", call_scene<run_five_diamonds>},
    {"run_slide_show", call_scene<run_slide_show>},
    {"run_fountain", call_scene<run_fountain>},
}};

int find_scene(std::string_view name) {
    for (std::size_t i = 0; i < demo_scenes.size(); ++i)
        if (demo_scenes[i].name == name) return static_cast<int>(i) + 1;
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The number must use up the whole text: "11" gives 11, while "12", "3x" and an empty name end
    // in 0.
    if (error == std::errc{} && end == name.data() + name.size() && number >= 1 &&
        number <= static_cast<int>(demo_scenes.size()))
        return number;
    return 0;
}

namespace {

// Runs one scene routine between the reports that the back ends receive.
void run_scene(int number) {
    const SceneEntry& scene = demo_scenes[static_cast<std::size_t>(number - 1)];
    report_scene_begin(number, scene.name);
    scene.routine();
    report_scene_end(number, scene.name);
}

}  // namespace

void begin_scene() {
    fill_screen(0);
    // 64 steps of 8 ms take entry 1 from 0 to 63, so each transition waits 512 ms.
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
    for (int number = 3; number <= scene_count; ++number) {
        report_transition_begin(number, demo_scenes[static_cast<std::size_t>(number - 1)].name);
        begin_scene();
        run_scene(number);
    }
    set_text_mode();
    return 0;
}

}  // namespace treize

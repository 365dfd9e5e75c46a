// The run order of the demo, the transition in front of a scene, and the
// scenes' state that a checkpoint keeps.
#include "demo/demo.h"

#include <any>

#include "display/display.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "scenes/particles.h"
#include "scenes/pixel_shapes.h"

namespace treize {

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
    for (std::uint8_t i = 0; i < 64; ++i) {
        wait_ms(8);
        set_palette_entry(1, i, i, i);
    }
}

std::int32_t run_demo_from(int first) {
    for (int number = first; number <= scene_count; ++number) {
        const SceneEntry& scene = demo_scenes[static_cast<std::size_t>(number - 1)];
        mark_scene_start(number, scene.name);
        if (scene.transition) {
            report_transition_begin(number, scene.name);
            begin_scene();
        }
        run_scene(number);
        // Text mode and back: a cleared screen in the default palette for the pixel scenes.
        if (number == 2) {
            set_text_mode();
            set_graphics_mode();
        }
    }
    set_text_mode();
    return 0;
}

std::int32_t run_demo() {
    set_graphics_mode();
    return run_demo_from(1);
}

namespace {

// All the scenes keep between their calls; only demo/ knows it is there.
struct SceneModuleState {
    std::array<ShapePoint, 40> shape_points{};
    std::array<ShapePoint, 12> arrow_points{};
    std::int32_t shape_heading = 0;
    FountainPoint roaming_origin = {0, 0};
};

std::any save_scene_state() {
    return SceneModuleState{shape_points, arrow_points, shape_heading, roaming_origin};
}

void restore_scene_state(const std::any& state) {
    const auto& saved = std::any_cast<const SceneModuleState&>(state);
    shape_points = saved.shape_points;
    arrow_points = saved.arrow_points;
    shape_heading = saved.shape_heading;
    roaming_origin = saved.roaming_origin;
}

// A run starts with the scenes' state as the program finds it when it is
// loaded, whatever an earlier run in the same process left there.
std::int32_t start_demo() {
    restore_scene_state(SceneModuleState{});
    return run_demo();
}

}  // namespace

const Program demo_program{start_demo, run_demo_from, save_scene_state, restore_scene_state};

}  // namespace treize

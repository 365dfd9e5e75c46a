// The run order of the demo, the transition in front of a scene, and the
// scenes' state that a checkpoint keeps.
#include "demo/demo.h"

#include <any>
#include <memory>

#include "display/display.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "scenes/fountain.h"
#include "scenes/particles.h"
#include "scenes/pixel_shapes.h"

namespace treize {

namespace {

const SceneEntry& scene_numbered(int number) { return demo_scenes[static_cast<std::size_t>(number - 1)]; }

// What follows a scene's routine: its report, and after scene 2 text mode and
// back, a cleared screen in the default palette for the pixel scenes.
void end_scene(int number) {
    report_scene_end(number, scene_numbered(number).name);
    if (number == 2) {
        set_text_mode();
        set_graphics_mode();
    }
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
        const SceneEntry& scene = scene_numbered(number);
        mark_scene_start(number, scene.name);
        if (scene.transition) {
            report_transition_begin(number, scene.name);
            begin_scene();
        }
        report_scene_begin(number, scene.name);
        scene.routine();
        end_scene(number);
    }
    set_text_mode();
    return 0;
}

std::int32_t resume_demo_within(int number) {
    scene_numbered(number).go_on();
    end_scene(number);
    return run_demo_from(number + 1);
}

std::int32_t run_demo() {
    set_graphics_mode();
    return run_demo_from(1);
}

namespace {

// All the scenes keep between their calls and at their re-entry points; only
// demo/ knows it is there. The fountain's run is kept only while it is under way.
struct SceneModuleState {
    std::array<ShapePoint, 40> shape_points{};
    std::array<ShapePoint, 12> arrow_points{};
    std::int32_t shape_heading = 0;
    std::int32_t wandering_frame = 0;
    FountainPoint roaming_origin = {0, 0};
    std::shared_ptr<const FountainRun> fountain;
};

std::any save_scene_state() {
    SceneModuleState state{shape_points, arrow_points, shape_heading, wandering_frame, roaming_origin, {}};
    if (fountain_run.text) state.fountain = std::make_shared<const FountainRun>(fountain_run);
    return state;
}

void restore_scene_state(const std::any& state) {
    const auto& saved = std::any_cast<const SceneModuleState&>(state);
    shape_points = saved.shape_points;
    arrow_points = saved.arrow_points;
    shape_heading = saved.shape_heading;
    wandering_frame = saved.wandering_frame;
    roaming_origin = saved.roaming_origin;
    if (saved.fountain)
        fountain_run = *saved.fountain;
    else
        fountain_run.text.reset();
}

// The picture of text that the fountain's copies share is counted by none.
std::size_t scene_state_bytes(const std::any& state) {
    return sizeof(SceneModuleState) +
           (std::any_cast<const SceneModuleState&>(state).fountain ? sizeof(FountainRun) : 0);
}

// A run starts with the scenes' state as the program finds it when it is
// loaded, whatever an earlier run in the same process left there.
std::int32_t start_demo() {
    restore_scene_state(SceneModuleState{});
    return run_demo();
}

}  // namespace

const Program demo_program{start_demo,          run_demo_from,      save_scene_state,
                           restore_scene_state, resume_demo_within, scene_state_bytes};

}  // namespace treize

// The whole run: the fixed order of scenes and the transition in front of the later ones.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/machine.h"

namespace treize {

std::int32_t run_demo();
void begin_scene();

// The demo from the start of scene `first` (its transition, for scenes 3 to
// 11) to the end of the run, as run_demo goes on there.
std::int32_t run_demo_from(int first);

// run_demo as a program that a seek can send back: it marks the start of each
// scene, goes on from any of them, and keeps the scenes' module-level state
// (the shape tables and heading, the roaming emitter's origin) with each
// checkpoint, so the scenes themselves know nothing of seeking. Each run starts
// with that state as a freshly loaded program has it.
extern const Program demo_program;

struct SceneEntry {
    std::string_view name;  // the scene routine's name
    void (*routine)();
};

// The scene_count scenes in run order; a scene's number in traces and snapshots is its
// position here plus one.
extern const std::array<SceneEntry, scene_count> demo_scenes;

}  // namespace treize

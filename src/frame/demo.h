// The whole run: the fixed order of scenes and the transition in front of the later ones.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/machine.h"

namespace treize {

std::int32_t run_demo();
void begin_scene();

struct SceneEntry {
    std::string_view name;  // the scene routine's name
    void (*routine)();
};

// The eleven scenes in run order; a scene's number in traces and snapshots is its
// position here plus one.
extern const std::array<SceneEntry, scene_count> demo_scenes;

// The 1-based number of the scene named `name` (a routine name, or its number
// written out), or 0 when there is none.
int find_scene(std::string_view name);

}  // namespace treize

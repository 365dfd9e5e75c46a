// The eleven scene routines, in the order the demo runs them, and the
// routines that take a scene on from a re-entry point inside it, with the
// scene's module-level state as a checkpoint put it back.
#pragma once

#include <cstdint>

namespace treize {

void show_title_card();
std::int32_t run_sun_intro();
void run_drifting_diamond();
void run_diamond_stamps();
void run_wandering_diamond();
void go_on_wandering_diamond();
void run_heart_stamps();
void run_heart_and_arrow_stamps();
void run_paced_wandering_diamond();
void go_on_paced_wandering_diamond();
void run_five_diamonds();
std::int32_t run_slide_show();
void run_fountain();
void go_on_fountain();

}  // namespace treize

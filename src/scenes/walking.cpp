#include "scenes/scenes.h"

namespace treize {

void run_drifting_diamond() {}
void run_wandering_diamond() {}
void run_paced_wandering_diamond() {}
void run_five_diamonds() {}

}  // namespace treize

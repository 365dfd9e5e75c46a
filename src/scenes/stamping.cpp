#include "scenes/scenes.h"

namespace treize {

void run_diamond_stamps() {}
void run_heart_stamps() {}
void run_heart_and_arrow_stamps() {}

}  // namespace treize

#include "scenes/scenes.h"

namespace treize {

void show_title_card() {}

std::int32_t run_slide_show() { return 0; }

}  // namespace treize

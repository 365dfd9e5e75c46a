#include "scenes/scenes.h"

namespace treize {

std::int32_t run_sun_intro() { return 0; }

}  // namespace treize

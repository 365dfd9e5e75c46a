#include "scenes/scenes.h"

namespace treize {

void run_fountain() {}

}  // namespace treize

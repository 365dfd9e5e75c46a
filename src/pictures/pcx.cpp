#include "pictures/pcx.h"

namespace treize {

Palette load_pcx(Frame& frame, std::string_view file_name) {
    (void)frame, (void)file_name;
    return {};
}

}  // namespace treize

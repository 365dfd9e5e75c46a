// The version the two programs report, from the header the build writes.
#include "apps/tool_version.h"

#include "apps/version.h"

namespace treize {

std::string_view tool_version() { return treize_version_text; }

}  // namespace treize

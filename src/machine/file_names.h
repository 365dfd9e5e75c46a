// Names of files as DOS compares them: without regard to ASCII case.
#pragma once

#include <string_view>

namespace treize {

// True when two names are the same without regard to ASCII case (pictures from
// DOS archives come as TEXTE.PCX; extensions may come as .MKV).
bool same_name_any_case(std::string_view a, std::string_view b);

}  // namespace treize

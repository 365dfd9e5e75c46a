/*
 * Compares names byte by byte, folding only A to Z, whatever the locale.
 */
#include "machine/file_names.h"

#include <algorithm>

namespace treize {

bool same_name_any_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // Sizes go first, as std::equal reads a.size() characters from b unchecked.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace treize

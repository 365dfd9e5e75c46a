/*
 * Translates between Pace values and their words; matching is exact, and an unknown word returns
 * false with `pace` left unchanged.
 */
#include "machine/clock.h"

namespace treize {

bool parse_pace(std::string_view text, Pace& pace) {
    if (text == "period") {
        pace = Pace::period;
        return true;
    }
    if (text == "native") {
        pace = Pace::native;
        return true;
    }
    return false;
}

std::string_view pace_name(Pace pace) { return pace == Pace::period ? "period" : "native"; }

}  // namespace treize

// Whether two extended numbers are the same value in the same encoding, as the
// arithmetic tests compare results: zeros keep their sign, all NaNs are alike.
#pragma once

#include "machine/extended.h"

namespace treize {

inline bool same_extended(Extended a, Extended b) {
    using Kind = Extended::Kind;
    if (a.kind != b.kind) return false;
    if (a.kind == Kind::nan) return true;
    if (a.negative != b.negative) return false;
    return a.kind != Kind::finite || (a.exponent == b.exponent && a.significand == b.significand);
}

}  // namespace treize

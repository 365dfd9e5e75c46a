// Real arithmetic in the x87 extended format: a 64-bit significand, round to
// nearest even after every operation. The demo's results depend on it in a few
// places (a tiny negative cosine added to a whole coordinate, the particle
// paths), and it must give the same bits on every platform, whether or not
// `long double` is that format here.
#pragma once

#include <cstdint>

namespace treize {

struct Extended {
    enum class Kind : std::uint8_t { zero, finite, infinity, nan };
    Kind kind = Kind::zero;
    bool negative = false;
    // finite only: value = significand * 2^(exponent - 63). The top bit of the
    // significand is set, except below the normal range (exponent -16382),
    // where the format keeps fewer bits as the x87 does.
    std::int32_t exponent = 0;
    std::uint64_t significand = 0;
};

inline Extended to_extended(double value);  // exact
// exact; a constant where `value` is one, so that the arithmetic on it folds
constexpr Extended to_extended(std::int32_t value);
inline double to_double(Extended value);   // rounded to nearest even
inline float to_float(Extended value);     // rounded to nearest even, once

// The four operations charge the machine clock one extended_op each.
// Results beyond the format's range are infinities; x / 0 is an infinity and
// 0 / 0, inf - inf, 0 * inf are NaN: nothing traps.
inline Extended operator+(Extended a, Extended b);
inline Extended operator-(Extended a, Extended b);
inline Extended operator*(Extended a, Extended b);
inline Extended operator/(Extended a, Extended b);
// IEEE comparisons: -0 == +0, and NaN compares false with everything.
inline bool operator==(Extended a, Extended b);
inline bool operator<(Extended a, Extended b);
inline bool operator<=(Extended a, Extended b);
inline bool operator>(Extended a, Extended b);
inline bool operator>=(Extended a, Extended b);

// whole degrees times 0.017453292519943295, the product rounded to extended
// (one multiplication, charged as such)
Extended degrees_to_radians(std::int32_t degrees);

// sine, cosine and tangent of an extended argument, to extended precision,
// also near their zeros; charged to the machine clock like the
// double-precision services. Arguments of magnitude 2^62 or more, and
// infinities, give NaN.
Extended sin(Extended x);
Extended cos(Extended x);
Extended tan(Extended x);

// to_float(cos(degrees_to_radians(degrees))) and to_float(tan(...)) of the
// same angle, charged as the multiplication and the cosine, and as the
// tangent: for 0..359 from a table those very functions filled, uncharged,
// the first time it is needed.
float float_cos_of_degrees(std::int32_t degrees);
float float_tan_of_degrees(std::int32_t degrees);

// toward zero; out of range or NaN gives INT32_MIN as fistp stores it
inline std::int32_t trunc_to_int(Extended value);

// The arithmetic behind the operators, uncharged, so that it can be held
// against the x87 itself where the platform has it.
namespace extended_software {
inline Extended add(Extended a, Extended b);
inline Extended subtract(Extended a, Extended b);
inline Extended multiply(Extended a, Extended b);
inline Extended divide(Extended a, Extended b);
}  // namespace extended_software

}  // namespace treize

#include "machine/extended_inline.h"

// Real arithmetic in the x87 extended format: a 64-bit significand, round to
// nearest even after every operation. The demo's results depend on it in a few
// places (a tiny negative cosine added to a whole coordinate, the particle
// paths), and it must give the same bits on every platform, whether or not
// `long double` is that format here.
#pragma once

#include <cstdint>

namespace treize {

struct Extended {
    // sign, exponent and 64-bit significand; see extended.cpp
    bool negative = false;
    std::int32_t exponent = 0;      // value = significand * 2^(exponent - 63)
    std::uint64_t significand = 0;  // top bit set unless the value is zero
};

Extended to_extended(double value);  // exact
Extended to_extended(std::int32_t value);  // exact
double to_double(Extended value);   // rounded to nearest even
float to_float(Extended value);     // rounded to nearest even, once

Extended operator+(Extended a, Extended b);
Extended operator-(Extended a, Extended b);
Extended operator*(Extended a, Extended b);
Extended operator/(Extended a, Extended b);
bool operator==(Extended a, Extended b);
bool operator<(Extended a, Extended b);
bool operator<=(Extended a, Extended b);
bool operator>(Extended a, Extended b);
bool operator>=(Extended a, Extended b);

// whole degrees times 0.017453292519943295, the product rounded to extended
Extended degrees_to_radians(std::int32_t degrees);

// sine, cosine and tangent of an extended argument, to extended precision;
// charged to the machine clock like the double-precision services
Extended sin(Extended x);
Extended cos(Extended x);
Extended tan(Extended x);

// toward zero; out of range or NaN gives INT32_MIN as fistp stores it
std::int32_t trunc_to_int(Extended value);

}  // namespace treize

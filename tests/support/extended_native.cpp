/*
 * Carries Extended values into the processor's long double by copying bits, lets it do one
 * operation, and takes the result apart again. The preprocessor picks this path only where the
 * byte layout fits. Elsewhere the same functions pass their arguments to the software arithmetic,
 * so callers still link, but a comparison then sets the software against itself.
 */
#include "support/extended_native.h"

#include <cfloat>
#include <cstdint>
#include <cstring>

namespace treize::extended_native {
namespace {

using Kind = Extended::Kind;

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
// The architecture alone is not enough: long double may have a 53-bit significand there, and the
// byte copies below would misread it.
#define TREIZE_NATIVE_EXTENDED 1
#else
#define TREIZE_NATIVE_EXTENDED 0
#endif

#if TREIZE_NATIVE_EXTENDED

// The x87 register format: 64-bit significand with an explicit integer bit,
// then 15 bits of exponent biased by 16383 and the sign.
long double to_native(Extended x) {
    std::uint64_t significand = 0;
    std::uint16_t sign_exponent = 0;
    switch (x.kind) {
    case Kind::zero: break;
    case Kind::infinity:
        significand = std::uint64_t{1} << 63;
        sign_exponent = 0x7fff;
        break;
    case Kind::nan:
        // Integer bit and top fraction bit set: a quiet NaN.
        significand = std::uint64_t{3} << 62;
        sign_exponent = 0x7fff;
        break;
    case Kind::finite:
        significand = x.significand;
        // A clear top bit means a denormal, whose exponent field stays 0. For 1.0 the exponent 0
        // becomes 16383.
        if ((significand >> 63) != 0) sign_exponent = static_cast<std::uint16_t>(x.exponent + 16383);
        break;
    }
    if (x.negative) sign_exponent |= 0x8000;
    long double value = 0;
    std::memcpy(&value, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<unsigned char*>(&value) + sizeof significand, &sign_exponent, sizeof sign_exponent);
    return value;
}

Extended from_native(long double value) {
    std::uint64_t significand = 0;
    std::uint16_t sign_exponent = 0;
    std::memcpy(&significand, &value, sizeof significand);
    std::memcpy(&sign_exponent, reinterpret_cast<const unsigned char*>(&value) + sizeof significand,
                sizeof sign_exponent);
    const bool negative = (sign_exponent >> 15) != 0;
    const int biased = sign_exponent & 0x7fff;
    // Shifting out the integer bit leaves the fraction: 0 is infinity, anything else NaN. A NaN
    // drops its sign and payload, so all NaNs come back alike.
    if (biased == 0x7fff) return Extended{(significand << 1) == 0 ? Kind::infinity : Kind::nan, negative && (significand << 1) == 0, 0, 0};
    if (significand == 0) return Extended{Kind::zero, negative, 0, 0};
    // Field 0 stands for the same power as field 1, hence -16382 and not -16383.
    if (biased == 0) return Extended{Kind::finite, negative, -16382, significand};
    return Extended{Kind::finite, negative, biased - 16383, significand};
}
#endif

}  // namespace

bool native_available() { return TREIZE_NATIVE_EXTENDED != 0; }

#if TREIZE_NATIVE_EXTENDED
Extended add(Extended a, Extended b) { return from_native(to_native(a) + to_native(b)); }
Extended subtract(Extended a, Extended b) { return from_native(to_native(a) - to_native(b)); }
Extended multiply(Extended a, Extended b) { return from_native(to_native(a) * to_native(b)); }
Extended divide(Extended a, Extended b) { return from_native(to_native(a) / to_native(b)); }
double to_double(Extended value) { return static_cast<double>(to_native(value)); }
float to_float(Extended value) { return static_cast<float>(to_native(value)); }
#else
Extended add(Extended a, Extended b) { return extended_software::add(a, b); }
Extended subtract(Extended a, Extended b) { return extended_software::subtract(a, b); }
Extended multiply(Extended a, Extended b) { return extended_software::multiply(a, b); }
Extended divide(Extended a, Extended b) { return extended_software::divide(a, b); }
// The qualifier reaches the software function outside this namespace, not this one of the same
// name.
double to_double(Extended value) { return treize::to_double(value); }
float to_float(Extended value) { return treize::to_float(value); }
#endif

}  // namespace treize::extended_native

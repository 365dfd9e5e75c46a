// The extended arithmetic on the processor's own x87 registers, for the hot
// loops that can take it: where `long double` is exactly the x87 format (the
// x86-64 GCC and Clang builds) HardExtended holds one and its operations
// charge the machine clock as Extended's do; everywhere else (WebAssembly
// among them) hardware_extended is false and the software Extended is the
// only arithmetic. A loop written for both is held against the software one,
// bit for bit, by its tests.
#pragma once

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstring>

#include "machine/machine.h"

namespace treize {

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && \
    LDBL_MIN_EXP == -16381
#define TREIZE_HARDWARE_EXTENDED 1
inline constexpr bool hardware_extended = true;

// An x87 value: each operation rounds to the 64-bit significand, to nearest
// even, as the x87 does under the precision control the C library sets.
struct HardExtended {
    long double value;
};

constexpr HardExtended to_hard_extended(float value) { return {value}; }
constexpr HardExtended to_hard_extended(std::int32_t value) { return {static_cast<long double>(value)}; }
inline float to_float(HardExtended value) { return static_cast<float>(value.value); }

inline HardExtended operator+(HardExtended a, HardExtended b) {
    charge(Cost::extended_op);
    return {a.value + b.value};
}
inline HardExtended operator-(HardExtended a, HardExtended b) {
    charge(Cost::extended_op);
    return {a.value - b.value};
}
inline HardExtended operator*(HardExtended a, HardExtended b) {
    charge(Cost::extended_op);
    return {a.value * b.value};
}
inline HardExtended operator/(HardExtended a, HardExtended b) {
    charge(Cost::extended_op);
    return {a.value / b.value};
}
// toward zero; out of range or NaN gives INT32_MIN as fistp stores it. Read
// from the register format's bits: a conversion would have GCC switch the
// x87's rounding mode twice (fldcw), which costs more than the whole step.
inline std::int32_t trunc_to_int(HardExtended value) {
    std::uint64_t significand = 0;
    std::uint16_t sign_exponent = 0;
    std::memcpy(&significand, &value.value, sizeof significand);
    std::memcpy(&sign_exponent, reinterpret_cast<const unsigned char*>(&value.value) + sizeof significand,
                sizeof sign_exponent);
    const int exponent = (sign_exponent & 0x7fff) - 16383;  // NaN and infinities: 16384
    if (exponent >= 31) return INT32_MIN;
    if (exponent < 0) return 0;  // zeros and values below the normal range among them
    const auto magnitude = static_cast<std::int32_t>(significand >> (63 - exponent));
    return (sign_exponent >> 15) != 0 ? -magnitude : magnitude;
}

inline bool operator==(HardExtended a, HardExtended b) { return a.value == b.value; }
inline bool operator<=(HardExtended a, HardExtended b) { return a.value <= b.value; }
inline bool operator>(HardExtended a, HardExtended b) { return a.value > b.value; }
#else
#define TREIZE_HARDWARE_EXTENDED 0
inline constexpr bool hardware_extended = false;
#endif

}  // namespace treize

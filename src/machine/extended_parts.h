// What the out-of-line part of the extended arithmetic and its trigonometry
// share beyond the inline arithmetic (machine/extended_inline.h): the wide
// form of a finite operand.
#pragma once

#include <bit>
#include <cstdint>

#include "machine/extended.h"

namespace treize::extended_parts {

// For finite values: the significand normalised to bit 63 (values below the
// normal range are brought up too, with a smaller exponent).
inline Wide unpack(Extended x) {
    const int shift = std::countl_zero(x.significand);
    return Wide{x.negative, x.exponent - shift, static_cast<u128>(x.significand << shift) << 64};
}

}  // namespace treize::extended_parts

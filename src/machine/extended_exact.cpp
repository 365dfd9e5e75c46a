// The rounded extended operations behind the exact forms, for the operands
// those forms leave: out of line, so that the forms stay small enough to be
// inlined into their loops.
#include "machine/extended_exact.h"

#include <cstdint>

#include "machine/extended.h"

namespace treize {

extended_parts::u128 extended_parts::square_times_generally(float value, std::int32_t whole, float factor) {
    const Extended x = to_extended(static_cast<double>(value));
    return as_word(x * x * to_extended(whole) * to_extended(static_cast<double>(factor)));
}

std::int32_t extended_parts::trunc_to_int_of_sum_generally(float a, std::int32_t b) {
    return trunc_to_int(extended_software::add(to_extended(static_cast<double>(a)), to_extended(b)));
}

}  // namespace treize

// The extended operations done by the platform's `long double` where that is
// the x87 format (native_available()), to hold the software arithmetic
// against; elsewhere they are the software ones again.
#pragma once

#include "machine/extended.h"

namespace treize::extended_native {

bool native_available();
Extended add(Extended a, Extended b);
Extended subtract(Extended a, Extended b);
Extended multiply(Extended a, Extended b);
Extended divide(Extended a, Extended b);
double to_double(Extended value);
float to_float(Extended value);

}  // namespace treize::extended_native

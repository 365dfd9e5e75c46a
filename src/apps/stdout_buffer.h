// The standard output of the programs, written so that a write that failed is
// told in one line and an exit status, not lost at exit.
#pragma once

#include <string_view>

namespace treize {

// Sends std::cout to the standard output through a buffer that keeps why a
// write failed, for status_after_stdout to say.
void take_stdout();

// Flushes stdout: if anything written to it was lost, says so in one line and
// gives 1; otherwise `status`.
int status_after_stdout(std::string_view program, int status);

}  // namespace treize

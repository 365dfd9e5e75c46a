// The standard output of the programs, written so that a write that failed is
// told in one line and an exit status, not lost at exit.
#pragma once

#include <string_view>

namespace treize {

// A standard stream the program was started without (`>&-`) gets a descriptor
// that refuses writes (/dev/null, opened for reading), before anything else is
// opened: otherwise the next file opened, the window's connection to the X
// server say, takes its number and the demo's message is written into it.
// Writes then fail with EBADF, which status_after_stdout names.
void hold_closed_standard_streams();

// Sends std::cout to the standard output through a buffer that keeps why a
// write failed, for status_after_stdout to say.
void take_stdout();

// Flushes stdout: if anything written to it was lost, says so in one line and
// gives 1; otherwise `status`.
int status_after_stdout(std::string_view program, int status);

}  // namespace treize

// The terminal: what the demo writes to its standard output reaches the
// process's stdout, in the console's encoding.
#pragma once

#include <string>
#include <string_view>

#include "machine/machine.h"

namespace treize {

// Writes every message of the run to stdout, converted from code page 437 to
// the console encoding that the environment selects.
class Terminal : public Backend {
public:
    void on_message(std::string_view text) override;
    // When stdout is a terminal and the last message left its line open (the
    // demo's first message has no line end), ends that line, so that what
    // follows on the terminal starts on its own. Elsewhere stdout keeps the
    // demo's bytes exactly.
    void end_line_on_terminal();

private:
    bool line_open_ = false;
};

// A code page 437 text in the console encoding `codeset` (as nl_langinfo(CODESET)
// names it): converted where that encoding can write every character of it,
// otherwise the code page 437 bytes unchanged.
std::string console_text(std::string_view cp437, const char* codeset);

// The codeset of the locale that the environment selects for LC_CTYPE, without
// changing the process's locale; for a locale that is not installed, the codeset
// its name gives ("fr_FR.UTF-8" -> "UTF-8"); ASCII when nothing names one.
std::string environment_codeset();

}  // namespace treize

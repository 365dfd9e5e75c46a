/*
 * Checks that messages stored in code page 437 reach the console in its own codeset, first through
 * console_text with the codeset named, then through a Terminal whose captured output is compared
 * with console_text's.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <string>

#include "pictures/pcx.h"

namespace treize {
namespace {

TEST(Terminal, WritesCodePage437InTheConsoleEncodingWhereItCan) {
    struct Case {
        const char* codeset;
        std::string expected;
    };
    // The ê is byte 0x88 as stored, 0xC3 0xAA in UTF-8 and 0xEA in ISO-8859-1. A hex escape runs
    // on through hex digits, so the letter after it must not be one; t ends it here.
    const Case cases[] = {
        {"UTF-8", "Le fichier n'a pas pu \xc3\xaatre ouvert !"},
        {"ISO-8859-1", "Le fichier n'a pas pu \xeatre ouvert !"},
        {"ANSI_X3.4-1968", "Le fichier n'a pas pu \x88tre ouvert !"},  // no ê in ASCII: as stored
        {"CP437", "Le fichier n'a pas pu \x88tre ouvert !"},
        {"NO-SUCH-CODESET", "Le fichier n'a pas pu \x88tre ouvert !"},
        // Named by a locale that is not installed, and no terminal's: as stored, never with NULs.
        {"UTF-16", "Le fichier n'a pas pu \x88tre ouvert !"},
        {"UTF-32", "Le fichier n'a pas pu \x88tre ouvert !"},
        {"UCS-2", "Le fichier n'a pas pu \x88tre ouvert !"},
        {"EBCDIC-FR", "Le fichier n'a pas pu \x88tre ouvert !"},
    };
    for (const Case& c : cases) EXPECT_EQ(console_text(cannot_open_message, c.codeset), c.expected) << c.codeset;
    EXPECT_EQ(console_text(not_8_bit_message, "UTF-8"), not_8_bit_message);
}

TEST(Terminal, MessagesReachStandardOutputAsTheyAreWritten) {
    Terminal terminal;
    ::testing::internal::CaptureStdout();
    terminal.on_message(not_8_bit_message);
    terminal.on_message(cannot_open_message);
    // Nothing may come between or after the two messages, not even a newline. Taking the codeset
    // from the environment lets the test hold under whatever locale runs it.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string(not_8_bit_message) + console_text(cannot_open_message, environment_codeset().c_str()));
}

}  // namespace
}  // namespace treize

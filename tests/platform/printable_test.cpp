// How a name or a value looks in a one-line message: nothing in it can end the
// line, repaint the terminal or turn the rest of the line around.
#include "platform/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace treize {
namespace {

TEST(Printable, EscapesEveryClassThatCanForgeOrReshapeALine) {
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    // clang-format off
    const Case cases[] = {
        {"plain", "frames/000001.png", "frames/000001.png"},
        {"line ends and tabs", "a\nb\rc\td", "a\\nb\\rc\\td"},
        {"a backslash, so that no escape is ambiguous", "a\\x41", "a\\\\x41"},
        {"C0 controls and DEL", std::string("\x1b[2J\x01\x7f", 6), "\\x1b[2J\\x01\\x7f"},
        {"a lone C1 byte: the 8-bit CSI", "a\x9b" "31mb", "a\\x9b31mb"},
        {"C1 controls in UTF-8: NEL, CSI", "a\xc2\x85" "b\xc2\x9b" "c", "a\\xc2\\x85b\\xc2\\x9bc"},
        {"line and paragraph separators", "a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\xe2\\x80\\xa8b\\xe2\\x80\\xa9"},
        {"a right-to-left override", "evil\xe2\x80\xae" "gnp.exe", "evil\\xe2\\x80\\xaegnp.exe"},
        {"marks and isolates", "\xe2\x80\x8f\xe2\x81\xa6\xd8\x9c", "\\xe2\\x80\\x8f\\xe2\\x81\\xa6\\xd8\\x9c"},
        {"bytes that are not UTF-8", "caf\xe9 \xff \xc0\xaf \xed\xa0\x80 \xe2\x80",
         "caf\\xe9 \\xff \\xc0\\xaf \\xed\\xa0\\x80 \\xe2\\x80"},
        {"letters of any script and emoji stay", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80 \xc2\xa0",
         "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80 \xc2\xa0"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.what;
}

}  // namespace
}  // namespace treize

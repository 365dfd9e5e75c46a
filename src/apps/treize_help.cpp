// What `treize --help` and `--version` print, which is also what its manual
// page says: help2man reads them from the program at build time.
#include "apps/treize_help.h"

#include <iostream>
#include <string>
#include <string_view>

#include "apps/tool_version.h"
#include "demo/demo.h"
#include "platform/window/window.h"

namespace treize {

namespace {

// `text` in lines of at most `width` columns, broken at spaces.
std::string wrapped(std::string_view text, std::size_t width) {
    // Words gather in `line`, which moves to `lines` only when the next word would not fit.
    std::string lines, line;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // The last word has no space after it: npos + 1 would wrap to 0 and give the whole text
        // back, so the loop would never end.
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        // The 1 counts the joining space: at width 90, a line of 85 takes a word of 4 but not one
        // of 5. An empty line takes any word, so one longer than `width` stands unbroken on its
        // own line.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += line + '\n';
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    // The last line is still in `line` here; empty text gives a lone newline.
    return lines + line + '\n';
}

// The demo's pictures as the manual page lists them: "texte.pcx, intro.pcx, ...".
std::string picture_names() {
    std::string names;
    for (const std::string_view name : demo_pictures) names.append(names.empty() ? "" : ", ").append(name);
    return names;
}

}  // namespace

bool answered_help(int argc, char** argv) {
    // Only the first argument counts, and without one the empty word matches no option.
    const std::string_view word = argc > 1 ? argv[1] : "";
    if (word == "--version") {
        std::cout << "treize " << tool_version() << '\n';
        return true;
    }
    if (word != "--help" && word != "-h") return false;
    // The names below follow `demo_pictures` by themselves, but "ten" is typed into the text, so
    // both must change together.
    static_assert(demo_pictures.size() == 10, "the manual page says in words how many pictures there are");
    const std::string about =
        "The demo itself, in a window: a title card, eight swinging suns, seven scenes of pixel shapes, a slide "
        "show and a particle fountain, 320x200 in 256 colours on a 4:3 screen. It reads no options but --help and "
        "--version. Its ten "
        "pictures (" +
        picture_names() +
        ", in any case) come from the current folder; treize-tool play --pictures DIR plays them from "
        "elsewhere, and plays the free set that comes with treize when none are given.";
    // `wrapped` ends its text with a newline, so the '\n' after it makes the blank line.
    std::cout << "Usage: treize [--help | --version]\n\n"
              << wrapped(about, 90) << '\n'
              << window_keys_help << " None of the keys changes what the demo draws.\n\n"
              << "Exit status: 0 at the end of the demo, or when the window is closed or Esc or Q pressed; 1\n"
                 "when a picture is missing or is not an 8-bit picture (the demo's own message in French goes\n"
                 "to stdout, then one line on stderr names the picture and the folder) or when no window can\n"
                 "be opened; 130, 143 or 129 after Ctrl+C, SIGTERM or SIGHUP.\n";
    return true;
}

}  // namespace treize

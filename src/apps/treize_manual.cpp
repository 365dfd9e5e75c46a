// What the manual page of treize says, printed the way help2man reads a
// program's --help and --version. treize itself reads no options, so its page
// is made from this program at build time; it is not installed.
#include <cstring>
#include <iostream>

#include "apps/common.h"
#include "platform/window/window.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "treize " << treize::tool_version() << '\n';
        return 0;
    }
    std::cout << "Usage: treize\n\n"
                 "The demo itself, in a window: a title card, eight swinging suns, seven scenes of pixel\n"
                 "shapes, a slide show and a particle fountain, 320x200 in 256 colours on a 4:3 screen. It\n"
                 "reads no options. Its ten pictures (texte.pcx, intro.pcx, soleil.pcx, great.pcx,\n"
                 "brelunde.pcx, tarvo.pcx, kib.pcx, groupes.pcx, nous.pcx, text1.pcx, in any case) come from\n"
                 "the current folder; treize-tool play --pictures DIR plays them from elsewhere, and plays\n"
                 "the free set that comes with treize when none are given.\n\n"
              << treize::window_keys_help << " None of the keys changes what the demo draws.\n\n"
              << "Exit status: 0 at the end of the demo, or when the window is closed or Esc pressed; 1 when\n"
                 "a picture is missing or is not an 8-bit picture (the demo's own message in French goes to\n"
                 "stdout, then one line on stderr names the picture and the folder) or when no window can be\n"
                 "opened; 130, 143 or 129 after Ctrl+C, SIGTERM or SIGHUP.\n";
    return 0;
}

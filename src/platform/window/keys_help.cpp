// The keys of the window, for the programs' help: printed without loading the
// window module.
#include "platform/window/window.h"

namespace treize {

// The whole text is one literal, joined by the language from adjacent strings, so each line
// carries its own newline except the last; whoever prints it supplies the final one. A const
// object at namespace scope is local to its file unless an earlier declaration makes it extern, so
// the include above is needed even though nothing else here uses it. Key names start at the third
// column and descriptions at the nineteenth, lined up with spaces, not tabs. Nothing ties these
// words to the key handling: a key, step, speed or file name pattern that changes there has to be
// changed here by hand.
const char* const window_keys_help =
    "Keys:\n"
    "  Space, K        pauses and resumes (the demo's clock stops with it); so does a click\n"
    "  Left and Right  go 5 seconds back and on\n"
    "  J and L         go 10 seconds back and on\n"
    "  , and .         (comma and full stop) go one monitor refresh back and on, pausing first\n"
    "  Home            goes to the first refresh of the first scene\n"
    "  End             goes to the last refresh, paused\n"
    "  P and N         go to the start of the previous and the next scene\n"
    "  1 to 9 and 0    go to the start of scenes 1 to 10\n"
    "  [ and ]         (or < and >) slow down and speed up through 0.25, 0.5, 0.75, 1, 1.25, 1.5,\n"
    "                  2, 3 and 4 times\n"
    "  F12             saves the refresh on screen as an indexed 320x200 PNG,\n"
    "                  treize-NN-SCENE-seedS-rREFRESH.png (clockT in place of seedS in a run\n"
    "                  without --seed), in the pictures folder's treize/ (XDG_PICTURES_DIR,\n"
    "                  else ~/Pictures), and says its name on stderr; its name is enough to\n"
    "                  make it again, byte for byte (treize-tool shot --seed S --at rREFRESH,\n"
    "                  or --clock T)\n"
    "  F11, F          toggle full screen; so do Alt+Enter and a double-click\n"
    "  A               marks a loop's start at the refresh on screen, then its end, and loops\n"
    "                  between them; a third time ends the loop\n"
    "  R               loops the scene on screen; again, ends the loop\n"
    "  S               (treize-tool play) saves a clip: marks its start at the refresh on screen,\n"
    "                  then its end (that refresh included), or saves the A loop that plays; the\n"
    "                  recorder writes it exactly, beside the screenshots, while the window plays\n"
    "                  on, as treize-NN-SCENE-seedS-rFROM-rUNTIL.mkv (--clip-format for another),\n"
    "                  and treize-tool record --seed S --at rFROM --until rUNTIL makes it again\n"
    "  O               keeps the display on the picture shown (the scene, the time to the\n"
    "                  millisecond, the refresh), which each key otherwise shows for a moment\n"
    "  Esc, Q          end the run (status 0), as closing the window does, once a clip being\n"
    "                  saved is; Ctrl+C ends it with status 130\n"
    "What lies before a moment gone to runs unseen at full speed, so nothing of the demo changes;\n"
    "paused, the window stays paused and shows that moment's refresh at once; a moment past the end\n"
    "stops on the last refresh, paused. At the native pace only Home, P, N and the digits go\n"
    "anywhere (to a scene's start).\n"
    "Moving the mouse shows a seek bar at the picture's foot (treize-tool play, at the period pace):\n"
    "a click or a drag on it goes to the moment under the pointer, the wheel 5 seconds on or back.\n"
    "The title names the scene, the refresh on screen (its start to the millisecond, and its number)\n"
    "and the run's seed or clock (run_fountain 1:59.125, r8349, seed 1), and says when the run is\n"
    "paused.";

}  // namespace treize

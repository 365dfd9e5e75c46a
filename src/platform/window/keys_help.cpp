// The keys of the window, for the programs' help: printed without loading the
// window module.
#include "platform/window/window.h"

namespace treize {

const char* const window_keys_help =
    "Keys:\n"
    "  Space           pauses and resumes (the demo's clock stops with it)\n"
    "  Left and Right  go 5 seconds back and on\n"
    "  J and L         go 10 seconds back and on\n"
    "  , and .         (comma and full stop) while paused, go one monitor refresh back and on\n"
    "  Home            goes to the start\n"
    "  P and N         go to the start of the previous and the next scene\n"
    "  1 to 9 and 0    go to the start of scenes 1 to 10\n"
    "  F12             saves the refresh on screen as an indexed 320x200 PNG,\n"
    "                  treize-NN-SCENE-seedS-rREFRESH.png, in the pictures folder's treize/\n"
    "                  (XDG_PICTURES_DIR, else ~/Pictures), and says its name on stderr; its\n"
    "                  name is enough to make it again, byte for byte (treize-tool shot --seed S\n"
    "                  --at rREFRESH)\n"
    "  F11, Alt+Enter  toggles full screen\n"
    "  Esc             ends the run (status 0), as closing the window does; Ctrl+C ends it\n"
    "                  with status 130\n"
    "What lies before a moment gone to runs unseen at full speed, so nothing of the demo changes;\n"
    "paused, the window stays paused and shows that moment's refresh at once; a moment past the end\n"
    "ends the run. At the native pace only Home, P, N and the digits go anywhere (to a scene's start).\n"
    "The title names the scene and the time on screen (run_fountain 2:03.4: minutes, seconds and\n"
    "tenths) and says when the run is paused.";

}  // namespace treize

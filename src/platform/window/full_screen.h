// Whether SDL's own full screen can be trusted on this display. On X11 it asks
// the window manager; without one (a bare X server, Xvfb) nothing resizes the
// window, yet SDL takes it for the size of the screen and lays the picture out
// for a window it does not have.
#pragma once

struct SDL_Window;

namespace treize {

// False on an X server without a window manager that takes full-screen
// requests (one that names itself through _NET_SUPPORTING_WM_CHECK); true
// elsewhere (another window manager, Wayland, another system).
bool full_screen_is_honoured(SDL_Window* window);

}  // namespace treize

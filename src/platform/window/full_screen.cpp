/*
 * Looks for the property a window manager leaves on the X root window, calling Xlib through
 * pointers taken from the copy already loaded. The answer turns false only when that lookup runs
 * and fails; another video system, no loaded Xlib or a missing symbol leaves it true, and
 * toggle_fullscreen then relies on SDL.
 */
#include "platform/window/full_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace treize {

bool full_screen_is_honoured(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // SDL has loaded Xlib for itself; we borrow it rather than link it.
    void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using RootWindowOf = ::Window (*)(Display*);
    using GetProperty = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    const auto intern = reinterpret_cast<InternAtom>(::dlsym(xlib, "XInternAtom"));
    const auto root_of = reinterpret_cast<RootWindowOf>(::dlsym(xlib, "XDefaultRootWindow"));
    const auto get_property = reinterpret_cast<GetProperty>(::dlsym(xlib, "XGetWindowProperty"));
    const auto free = reinterpret_cast<Free>(::dlsym(xlib, "XFree"));
    bool honoured = true;
    if (intern && root_of && get_property && free) {
        Display* display = info.info.x11.display;
        // True makes this a lookup only: 0 comes back when nobody has created the atom, so no
        // window can carry the property.
        const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", True);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        // A missing property still gives Success, with zero items, so the count has to be tested
        // too.
        honoured = check != 0 &&
                   get_property(display, root_of(display), check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                                &left, &data) == Success &&
                   items == 1;
        // Xlib can hand back a buffer even for zero items, so freeing depends on the pointer and
        // not on honoured.
        if (data) free(data);
    }
    ::dlclose(xlib);
    return honoured;
#else
    (void)window;
    return true;
#endif
}

}  // namespace treize

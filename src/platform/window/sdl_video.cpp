// Choosing SDL's video driver and telling a renderer drawn by the CPU: only
// drivers that draw on a display someone can see, unless SDL_VIDEODRIVER names one.
#include "platform/window/sdl_video.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/printable.h"
#include "platform/window/window.h"

namespace treize {

namespace {

bool is_set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Why no driver found a display, in the words of the environment it looked at.
std::string missing_display_cause() {
    if (!is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY")) return "DISPLAY and WAYLAND_DISPLAY are not set";
    std::string cause = "cannot reach";
    // The values are the environment's, so they are shown escaped.
    if (is_set("DISPLAY")) cause += " the X display " + printable(std::getenv("DISPLAY"));
    if (is_set("DISPLAY") && is_set("WAYLAND_DISPLAY")) cause += " or";
    if (is_set("WAYLAND_DISPLAY")) cause += " the Wayland display " + printable(std::getenv("WAYLAND_DISPLAY"));
    return cause;
}

// SDL falls back to drivers that draw nowhere (offscreen, dummy) when no
// display answers; a demo that nobody can see is a failure here, so those are
// used only when asked for by SDL_VIDEODRIVER.
bool draws_on_a_display(std::string_view driver) {
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") return false;
    // Without a runtime folder the Wayland library cannot connect, and says so on stderr.
    if (driver == "wayland" && !is_set("WAYLAND_DISPLAY") && !is_set("XDG_RUNTIME_DIR")) return false;
    return true;
}

// Xlib ends the process on an X error that nobody handles. SDL's X11 driver
// sends events to its own windows (to wake its event loop, for one), and the
// server may answer BadWindow when the window is already gone, as the run
// ends on a key: seen as exit status 1 at the end of a whole run. That error
// is tolerated; any other goes on to the handler that was there (Xlib's own,
// which ends the process).
//
// The handler goes in before SDL starts its X11 driver: the driver puts its
// own in front (which restores the screen's mode, then calls ours) and, as it
// shuts down, gives ours back before it closes the display, where such an
// error arrives as often as not.
XErrorHandler previous_x_error_handler = nullptr;

int tolerate_gone_windows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previous_x_error_handler ? previous_x_error_handler(display, error) : 0;
}

// Into the libX11 that SDL itself links.
void handle_x_errors() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
    if (const auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))) {
        const XErrorHandler before = set(tolerate_gone_windows);
        if (before != tolerate_gone_windows) previous_x_error_handler = before;
    }
    dlclose(x11);
}

}  // namespace

SdlVideo::SdlVideo() {
    // Ctrl+C stays ours (status 130); SDL would turn it into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The desktop knows the window by its class (X11) or application id
    // (Wayland), which SDL takes from these or else from the program's file
    // name: treize-tool's window would be another program's than treize's.
    // Both match the desktop entry's StartupWMClass; a value the user set is kept.
    setenv("SDL_VIDEO_X11_WMCLASS", "treize", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "treize", 0);
    handle_x_errors();
    if (is_set("SDL_VIDEODRIVER")) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
        const WindowError error(SDL_GetError());
        SDL_Quit();
        throw error;
    }
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (!draws_on_a_display(driver)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
    }
    SDL_Quit();
    throw WindowError(missing_display_cause());
}

SdlVideo::~SdlVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

// True when the renderer is OpenGL drawn by the CPU.
bool renders_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
    const std::string_view name = info.name;
    if (name != "opengl" && name != "opengles2") return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned gl_renderer = 0x1F01;
    const unsigned char* text = get_string ? get_string(gl_renderer) : nullptr;
    if (!text) return false;
    const std::string_view gl = reinterpret_cast<const char*>(text);
    for (const std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (gl.find(soft) != std::string_view::npos) return true;
    return false;
}

}  // namespace treize

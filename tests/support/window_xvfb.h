// An X server of a test's own (Xvfb on a free display number) and the few
// looks and pokes at its windows that the window tests make from outside SDL.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace treize::testing {

// Xvfb with a 24-bit screen large enough for a 1600 x 1200 window; stopped and
// its lock files gone when the object is.
class XvfbServer {
public:
    XvfbServer() {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the test program, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0), dup2(null, 1), dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2048x1536x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 10'000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            stop();
            throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
        }
        display_ = ":" + number;
    }
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }

private:
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid_ = -1;
    std::string display_;
};

// A connection of the test's own to the server, apart from SDL's.
class XConnection {
public:
    explicit XConnection(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
        if (!d_) throw std::runtime_error("cannot connect to " + display);
        // A window can go away between listing it and looking at it (SDL makes
        // short-lived ones, and a program under test ends): a failed request
        // then just finds nothing, rather than ending the test program.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XConnection() { XCloseDisplay(d_); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    Display* get() const { return d_; }

private:
    Display* d_;
};

// A window's contents as 0xRRGGBB, row-major.
struct Capture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

inline Capture capture_window(Display* d, Window w) {
    XSync(d, False);
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    XImage* image = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("XGetImage failed");
    Capture c{a.width, a.height, std::vector<std::uint32_t>(static_cast<std::size_t>(a.width) * a.height)};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            c.rgb[static_cast<std::size_t>(y) * a.width + x] = XGetPixel(image, x, y) & 0xffffffU;
    XDestroyImage(image);
    return c;
}

// The top-level window titled `title`, or `title` followed by " - " and what
// it shows (the scene, "paused"), if one is on screen.
inline std::optional<Window> find_window(Display* d, const std::string& title) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        if (XFetchName(d, children[i], &name) && name) {
            const std::string shown = name;
            if (shown == title || shown.rfind(title + " - ", 0) == 0) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// What a window manager sends when the user closes the window.
inline void send_close(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

// One input event as the server delivers it to the window: a key's or a
// button's press or release (`detail` the keycode or the button), or a move
// of the pointer, at (`x`, `y`) with `state` the keys and buttons held.
inline void send_input(Display* d, Window w, int type, unsigned state, unsigned detail, int x = 0, int y = 0) {
    XEvent e{};
    // The three events share their layout up to the detail, which each names its own way.
    const auto place = [&](auto& event) {
        event.type = type;
        event.display = d;
        event.window = w;
        event.root = DefaultRootWindow(d);
        event.subwindow = None;
        event.time = CurrentTime;
        event.x = x;
        event.y = y;
        event.state = state;
        event.same_screen = True;
    };
    long mask = 0;
    switch (type) {
    case KeyPress:
    case KeyRelease:
        place(e.xkey);
        e.xkey.keycode = detail;
        mask = type == KeyPress ? KeyPressMask : KeyReleaseMask;
        break;
    case ButtonPress:
    case ButtonRelease:
        place(e.xbutton);
        e.xbutton.button = detail;
        mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
        break;
    default:
        place(e.xmotion);
        mask = PointerMotionMask;
        break;
    }
    XSendEvent(d, w, True, mask, &e);
}

// A press and release of `keysym`, delivered to the window, with `held`
// pressed around it (and `modifiers` in the events' state) when given.
inline void send_key(Display* d, Window w, KeySym keysym, unsigned modifiers = 0, KeySym held = NoSymbol) {
    const auto code = [d](KeySym key) { return static_cast<unsigned>(XKeysymToKeycode(d, key)); };
    if (held != NoSymbol) send_input(d, w, KeyPress, 0, code(held));
    send_input(d, w, KeyPress, modifiers, code(keysym));
    send_input(d, w, KeyRelease, modifiers, code(keysym));
    if (held != NoSymbol) send_input(d, w, KeyRelease, modifiers, code(held));
    XFlush(d);
}

// The pointer moved to (`x`, `y`) of the window, and pressed and released there
// with the left button when `click`.
inline void send_pointer(Display* d, Window w, int x, int y, bool click) {
    send_input(d, w, MotionNotify, 0, 0, x, y);
    if (click) {
        send_input(d, w, ButtonPress, 0, Button1, x, y);
        send_input(d, w, ButtonRelease, Button1Mask, Button1, x, y);
    }
    XFlush(d);
}

}  // namespace treize::testing

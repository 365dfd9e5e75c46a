// The window's memory over a long session of seeks by its keys, sent from a
// thread of the test's own to the window on an X server of its own.
#include "platform/window/window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>

#include "demo/demo.h"
#include "machine/run_control.h"
#include "support/test_machine.h"

// Xlib's macros (None, Bool, ...) would break GoogleTest's headers: last.
#include <SDL.h>
#include <SDL_syswm.h>

#include "support/window_xvfb.h"

namespace treize {
namespace {

using namespace std::chrono_literals;

// The resident memory of this process, in bytes.
std::int64_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Counts the seeks that land, for the thread that presses the keys.
struct Landings : Backend {
    std::mutex lock;
    std::condition_variable landed_one;
    int landed = 0;
    bool refreshed = false;
    void on_seek(const SeekLanding&) override {
        const std::lock_guard hold(lock);
        ++landed;
        landed_one.notify_all();
    }
    void on_refresh(const MonitorSample&) override {
        const std::lock_guard hold(lock);
        if (!refreshed) landed_one.notify_all();
        refreshed = true;
    }
    // Waits until `count` seeks have landed, or a while with none: a key can
    // ask for no seek (Home on the first refresh) or for two (past the end,
    // and back to its last refresh). Returns how many have.
    int wait_for(int count) {
        std::unique_lock hold(lock);
        landed_one.wait_for(hold, 10s, [&] { return refreshed && landed >= count; });
        return landed;
    }
};

// Paused, as a user scrubs through the run: End first (the run passed whole,
// unseen, so that every checkpoint it keeps is kept), then twenty thousand
// keys that seek by seconds, by scenes and to the start, each landing on a
// picture the window draws with the display of where it is. The memory is the
// same at the end as after the first thousand seeks (a leak of 370 bytes a
// seek would be 7 MB), and all it gained is within the checkpoints' budget.
TEST(WindowMemory, StaysFlatOverTwentyThousandSeeksByKeys) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory aside to catch a use after free, so
    // resident memory grows with every seek there; its leak check at exit is
    // what watches this build.
    GTEST_SKIP() << "resident memory is not a measure under AddressSanitizer";
#endif
    testing::XvfbServer server;
    setenv("DISPLAY", server.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    WindowOptions options;
    options.width = 640;
    options.height = 480;
    Machine m(testing::TestMachine::default_options());
    options.run = RunControl(m);
    WindowBackend w(options);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(w.window(), &info));
    const Window window = info.info.x11.window;

    constexpr int warm_up = 1'000, seeks = 20'000;
    // A few keys at a time: the window takes the next once a seek has landed,
    // so the keys do not wait on the X server's round trip.
    constexpr int batch = 8;
    Landings landings;
    std::int64_t start_bytes = 0, warm_bytes = 0, last_bytes = 0;
    int landed = 0;
    std::thread keys([&] {
        testing::XConnection x(server.display());
        landings.wait_for(0);
        start_bytes = resident_bytes();
        testing::send_key(x.get(), window, XK_End);
        landed = landings.wait_for(1);
        // clang-format off
        KeySym seek_keys[] = {XK_Right, XK_Left, XK_j, XK_l, XK_Home, XK_p, XK_n,
                              XK_1, XK_2, XK_3, XK_4, XK_5, XK_6, XK_7, XK_8, XK_9, XK_0};
        // clang-format on
        std::mt19937 random(33);
        int asked = landed;
        while (landed < seeks) {
            // SDL takes a key's release for a key held down when a press of
            // the same key waits behind it (synthetic events all have the
            // same time), and the keys that go to a place do not repeat: no
            // key twice in one go.
            std::shuffle(std::begin(seek_keys), std::end(seek_keys), random);
            for (int i = 0; i < batch; ++i, ++asked) testing::send_key(x.get(), window, seek_keys[i]);
            const int before = landed;
            landed = landings.wait_for(asked);
            if (before < warm_up && landed >= warm_up) warm_bytes = resident_bytes();
            if (landed == before) break;  // the window no longer answers
            asked = landed;
        }
        last_bytes = resident_bytes();
        testing::send_key(x.get(), window, XK_Escape);
    });
    m.backends = {&landings, &w};
    EXPECT_EQ(run_on_machine(m, demo_program), 0);
    keys.join();
    ASSERT_GE(landed, seeks);
    EXPECT_TRUE(w.paused());
    EXPECT_LT(last_bytes - warm_bytes, 1 << 20) << "from " << warm_bytes << " to " << last_bytes << " bytes";
    // What the window's memory gains in all is the checkpoints of the run.
    EXPECT_LT(last_bytes - start_bytes, static_cast<std::int64_t>(checkpoint_budget_bytes) + (1 << 20))
        << "from " << start_bytes << " to " << last_bytes << " bytes";
}

}  // namespace
}  // namespace treize

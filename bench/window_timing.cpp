// The window's timing as a viewer meets it, measured on the host clock from
// outside the program, through an X server of our own: how long the title
// card stays on screen, and how soon closing the window, Esc or Ctrl+C end
// the run.
#include <benchmark/benchmark.h>

#include <vector>
#include <chrono>
#include <filesystem>

#include "support/window_xvfb.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const fs::path pictures = fs::path(TREIZE_SOURCE_DIR) / "pictures";

treize::testing::XvfbServer& server() {
    static treize::testing::XvfbServer s;
    return s;
}

Window wait_for_window(Display* d) {
    for (int i = 0; i < 2000; ++i) {
        if (const auto w = treize::testing::find_window(d, "treize")) return *w;
        std::this_thread::sleep_for(1ms);
    }
    return 0;
}

// The window's middle row, in one request, so that it is never read half
// drawn (cheap enough to poll every millisecond, unlike the whole window).
std::vector<unsigned long> probe(Display* d, Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    std::vector<unsigned long> values(static_cast<std::size_t>(a.width));
    if (XImage* image = XGetImage(d, w, 0, a.height / 2, a.width, 1, AllPlanes, ZPixmap)) {
        for (int x = 0; x < a.width; ++x) values[static_cast<std::size_t>(x)] = XGetPixel(image, x, 0);
        XDestroyImage(image);
    }
    return values;
}

// How long the title picture stays unchanged.
void title_card_on_screen(benchmark::State& state) {
    for (auto _ : state) {
        treize::testing::Child child({{TREIZE_DEMO}, pictures, server().display()}, "/dev/null");
        treize::testing::XConnection x(server().display());
        const Window w = wait_for_window(x.get());
        if (!w) {
            state.SkipWithError("no window");
            return;
        }
        // Every change of the window over the first ten seconds; the title card
        // is the longest unchanged stretch (what comes before it, the palette
        // written a refresh ahead of the picture, shows only for a refresh).
        std::vector<unsigned long> last = probe(x.get(), w);
        Clock::time_point changed = Clock::now();
        Clock::duration longest{};
        for (const auto end = Clock::now() + 10s; Clock::now() < end;) {
            const auto now = Clock::now();
            auto seen = probe(x.get(), w);
            if (seen != last) {
                longest = std::max(longest, now - changed);
                changed = now;
                last = std::move(seen);
            }
            std::this_thread::sleep_for(500us);
        }
        kill(child.pid(), SIGTERM);
        const double seconds = std::chrono::duration<double>(longest).count();
        state.SetIterationTime(seconds);
        state.counters["title_ms"] = seconds * 1000;
    }
}

enum class Ending { close, esc, interrupt };

// From the request to the end of the process, mid-scene.
void ending(benchmark::State& state, Ending how) {
    for (auto _ : state) {
        treize::testing::Child child({{TREIZE_TOOL, "play", "--pictures", pictures.string(), "--from",
                                       "run_wandering_diamond", "--size", "1280x960"},
                                      ".",
                                      server().display()},
                                     "/dev/null");
        treize::testing::XConnection x(server().display());
        const Window w = wait_for_window(x.get());
        if (!w) {
            state.SkipWithError("no window");
            return;
        }
        std::this_thread::sleep_for(1500ms);
        const auto start = Clock::now();
        if (how == Ending::close)
            treize::testing::send_close(x.get(), w);
        else if (how == Ending::esc)
            treize::testing::send_key(x.get(), w, XK_Escape);
        else
            kill(child.pid(), SIGINT);
        const auto status = child.wait(5s);
        const auto end = Clock::now();
        if (status != (how == Ending::interrupt ? 130 : 0)) state.SkipWithError("unexpected exit status");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

}  // namespace

BENCHMARK(title_card_on_screen)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ending, close, Ending::close)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ending, esc, Ending::esc)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ending, ctrl_c, Ending::interrupt)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// The whole run against its floor, piece by piece: each scene's time in a
// traced headless run beside what the kernels it cannot do without take at
// their best, timed in the same process: a copy and a CRC-32 of every Frame it
// presents; in the fountain the particles' step and placing (on the x87 where
// there is one), the fade and the text laid over every frame; in the wandering
// diamonds their walk done plainly, with no machine under it. What a scene does
// beyond those kernels (the other pixel scenes' drawing, the pictures'
// decoding, the launches' trigonometry, the clock's charges) is its rest, with
// no floor of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "demo/demo.h"
#include "display/display.h"
#include "display/frame_ops.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "platform/crc.h"
#include "platform/trace.h"
#include "scenes/fountain.h"
#include "scenes/particles.h"
#include "scenes/pixel_shapes.h"

namespace treize {
namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path pictures = std::filesystem::path(TREIZE_SOURCE_DIR) / "pictures";

// The trace's CRCs, its lines thrown away: what `record --trace` computes.
struct UnwrittenTrace : SceneTrace {
    void write_line(const std::string&) override {}
};

// Each scene's wall time, from the end of the one before (the run's start for
// the first), and how many Frames it presented.
struct SceneTimes : Backend {
    Clock::time_point last = Clock::now();
    std::array<double, scene_count> seconds{};
    std::array<std::int64_t, scene_count> presents{};
    void on_scene_end(const SceneReport& report, const VgaState&) override {
        const auto now = Clock::now();
        seconds[static_cast<std::size_t>(report.index - 1)] = std::chrono::duration<double>(now - last).count();
        presents[static_cast<std::size_t>(report.index - 1)] = report.presents;
        last = now;
    }
};

// A wandering diamond's walk: the scene, and the frames it walks (the scene's
// own counts; one that drifted from them would fail the check of the picture).
struct Walk {
    std::string_view scene;
    int frames;
};
constexpr std::array<Walk, 2> walks = {{{"run_wandering_diamond", 500000}, {"run_paced_wandering_diamond", 3000}}};

// Where each walk starts and what it leaves, as the traced run shows them:
// the scene generator's state and the screen as the scene begins, the screen
// as it ends. The generator's state is the machine's own, read beside the run.
struct WalkEnds {
    std::uint64_t rand_state = 0;
    Frame start{};
    Frame end{};
};

struct WalkWatch : Backend {
    explicit WalkWatch(const Machine& m) : machine(m) {}
    const Machine& machine;
    std::array<WalkEnds, walks.size()> ends{};
    static int walk_of(std::string_view scene) {
        for (std::size_t i = 0; i < walks.size(); ++i)
            if (walks[i].scene == scene) return static_cast<int>(i);
        return -1;
    }
    void on_scene_begin(int, std::string_view scene, std::int64_t) override {
        if (const int i = walk_of(scene); i >= 0) {
            ends[static_cast<std::size_t>(i)].rand_state = machine.rand_state.s;
            ends[static_cast<std::size_t>(i)].start = machine.vga.screen;
        }
    }
    void on_scene_end(const SceneReport& report, const VgaState& vga) override {
        if (const int i = walk_of(report.scene); i >= 0) ends[static_cast<std::size_t>(i)].end = vga.screen;
    }
};

// The scene generator as the machine steps it, with nothing charged.
struct PlainGenerator {
    std::uint64_t s;
    std::int32_t draw(std::int32_t n) {
        s = s * 6364136223846793005ULL + 1;
        return static_cast<std::int32_t>((s >> 21) & 0x7fffffffU) % n;
    }
};

// The step of every heading, as the scene reads it off the cosine and sine.
using HeadingSteps = std::array<DiagonalStep, 359>;

HeadingSteps heading_steps() {
    HeadingSteps steps{};
    for (std::int32_t h = 0; h < 359; ++h) steps[static_cast<std::size_t>(h)] = diagonal_step(h);
    return steps;
}

// A wandering diamond's walk done as plainly as it can be: the same draws of
// the same generator, the same steps and restarts, and the same pixel writes
// at the same addresses, into a plain Frame; no clock, no monitor, no
// checkpoints. Counting the writes when asked, in a pass apart from the timed ones.
template <bool count_writes>
std::int64_t walk_plainly(const WalkEnds& ends, int frames, const HeadingSteps& steps, Frame& screen) {
    screen = ends.start;
    PlainGenerator generator{ends.rand_state};
    std::array<OutlinePoint, 8> points{};
    std::int32_t heading = 0;
    const auto restart = [&] {
        heading = generator.draw(359);
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = {diamond_outline[i].x + 160, diamond_outline[i].y + 100};
    };
    std::int64_t writes = 0;
    restart();
    for (int frame = 0; frame < frames; ++frame) {
        const auto colour = static_cast<std::uint8_t>(generator.draw(50));
        const DiagonalStep step = steps[static_cast<std::size_t>(heading)];
        for (OutlinePoint& p : points) {
            p.x += step.dx;
            p.y += step.dy;
            if (p.x >= 1 && p.x <= 318 && p.y >= 1 && p.y <= 198) {
                screen[static_cast<std::size_t>(p.y * screen_width + p.x)] = colour;
                if constexpr (count_writes) ++writes;
            } else {
                restart();
            }
        }
        heading = generator.draw(359);
    }
    return writes;
}

// The best of `rounds` timings of `work`, in seconds.
template <typename Work>
double best_of(int rounds, Work&& work) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

struct Kernels {
    double copy = 0;     // a Frame copied
    double crc = 0;      // a Frame's CRC-32
    double step = 0;     // both particle sets stepped
    double placing = 0;  // both particle sets drawn
    double fade = 0;     // the fade of a frame
    double text = 0;     // the text laid over a frame
};

Kernels time_kernels() {
    Machine machine;
    MachineSession session(machine);
    Kernels k;
    Frame from{}, to{};
    for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<std::uint8_t>(i * 7);
    k.copy = best_of(200, [&] {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    });
    std::uint32_t crc = 0;
    k.crc = best_of(200, [&] { benchmark::DoNotOptimize(crc = crc32_of(crc, from.data(), from.size())); });
    srandom(1);
    roaming_origin = {-40, 60};
    ParticleSet fixed{}, roaming{};
    init_particle_set(fixed, Emitter::fixed);
    init_particle_set(roaming, Emitter::roaming);
    for (int i = 0; i < 35; ++i) {
        update_particle_set(fixed, Emitter::fixed);
        update_particle_set(roaming, Emitter::roaming);
    }
    k.step = best_of(200, [&] {
        ParticleSet f = fixed, r = roaming;
        update_particle_set(f, Emitter::fixed);
        update_particle_set(r, Emitter::roaming);
        benchmark::DoNotOptimize(f.data());
        benchmark::DoNotOptimize(r.data());
    });
    k.placing = best_of(200, [&] {
        for (const Particle& p : fixed) draw_particle(p, to);
        for (const Particle& p : roaming) draw_particle(p, to);
        benchmark::ClobberMemory();
    });
    k.fade = best_of(200, [&] {
        fade_trails(to);
        benchmark::ClobberMemory();
    });
    k.text = best_of(200, [&] {
        lay_text(from, to, 45, 0);
        benchmark::ClobberMemory();
    });
    return k;
}

// Each walk's best time and its count of pixel writes, or an error when the
// plain walk leaves another picture than the scene: then it is not the
// scene's work and sets no floor.
struct WalkTimes {
    std::array<double, walks.size()> seconds{};
    std::array<std::int64_t, walks.size()> writes{};
    std::string error;
};

WalkTimes time_walks(const std::array<WalkEnds, walks.size()>& ends) {
    const HeadingSteps steps = heading_steps();
    WalkTimes t;
    Frame screen{};
    for (std::size_t i = 0; i < walks.size(); ++i) {
        t.writes[i] = walk_plainly<true>(ends[i], walks[i].frames, steps, screen);
        if (screen != ends[i].end)
            t.error =
                std::string("the plain walk of ") + walks[i].scene.data() + " leaves another picture than the scene";
        t.seconds[i] = best_of(20, [&] {
            walk_plainly<false>(ends[i], walks[i].frames, steps, screen);
            benchmark::DoNotOptimize(screen.data());
        });
    }
    return t;
}

void run_against_floor(benchmark::State& state) {
    for (auto _ : state) {
        const Kernels k = time_kernels();
        // The best of five traced runs, scene by scene.
        SceneTimes best;
        best.seconds.fill(1e9);
        std::int32_t fountain_frames = 0;
        std::array<WalkEnds, walks.size()> walk_ends{};
        for (int round = 0; round < 5; ++round) {
            MachineOptions options;
            options.seed = 1;
            options.picture_folder = pictures;
            Machine m(options);
            UnwrittenTrace trace;
            SceneTimes times;
            WalkWatch watch(m);
            m.backends = {&trace, &times, &watch};
            times.last = Clock::now();
            run_on_machine(m, run_demo);
            for (std::size_t i = 0; i < scene_count; ++i) best.seconds[i] = std::min(best.seconds[i], times.seconds[i]);
            best.presents = times.presents;
            fountain_frames = fountain_run.frame_counter;
            walk_ends = watch.ends;
        }
        const WalkTimes w = time_walks(walk_ends);
        if (!w.error.empty()) {
            state.SkipWithError(w.error.c_str());
            break;
        }
        std::printf("\n| scene | run | presents | copies and CRCs | its own kernels | floor | rest |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        double run_total = 0, floor_total = 0;
        for (std::size_t i = 0; i < scene_count; ++i) {
            const double presents = static_cast<double>(best.presents[i]) * (k.copy + k.crc);
            double own = 0;
            if (demo_scenes[i].name == "run_fountain")
                own = fountain_frames * (k.step + k.placing + k.fade) + static_cast<double>(best.presents[i]) * k.text;
            if (const int walk = WalkWatch::walk_of(demo_scenes[i].name); walk >= 0)
                own = w.seconds[static_cast<std::size_t>(walk)];
            const double floor = presents + own;
            run_total += best.seconds[i];
            floor_total += floor;
            std::printf("| %zu %s | %.1f ms | %lld | %.1f ms | %.1f ms | %.1f ms | %.1f ms |\n", i + 1,
                        demo_scenes[i].name.data(), best.seconds[i] * 1e3, static_cast<long long>(best.presents[i]),
                        presents * 1e3, own * 1e3, floor * 1e3, (best.seconds[i] - floor) * 1e3);
        }
        std::printf("| whole run | %.1f ms | | | | %.1f ms | %.2f times the floor |\n\n", run_total * 1e3,
                    floor_total * 1e3, run_total / floor_total);
        std::printf("The kernels, each the best of its rounds in this process:\n");
        std::printf("  copy      %8.2f us  a Frame copied, as every present copies the Frame it is handed\n",
                    k.copy * 1e6);
        std::printf("  CRC-32    %8.2f us  a Frame's CRC-32, as the trace takes it of every present\n", k.crc * 1e6);
        std::printf("  step      %8.2f us  a fountain frame's step of both particle sets\n", k.step * 1e6);
        std::printf("  placing   %8.2f us  a fountain frame's drawing of both particle sets\n", k.placing * 1e6);
        std::printf("  fade      %8.2f us  a fountain frame's fade of its trails\n", k.fade * 1e6);
        std::printf("  text      %8.2f us  the text laid over a presented fountain frame\n", k.text * 1e6);
        for (std::size_t i = 0; i < walks.size(); ++i)
            std::printf(
                "  walk      %8.2f us  %s done plainly: %d frames, the same draws and %lld pixel writes at "
                "the same addresses into a plain Frame, no clock (%.2f ns a write)\n",
                w.seconds[i] * 1e6, walks[i].scene.data(), walks[i].frames, static_cast<long long>(w.writes[i]),
                w.seconds[i] * 1e9 / static_cast<double>(w.writes[i]));
        state.counters["run_ms"] = run_total * 1e3;
        state.counters["floor_ms"] = floor_total * 1e3;
        state.counters["times_the_floor"] = run_total / floor_total;
    }
}
BENCHMARK(run_against_floor)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace treize

BENCHMARK_MAIN();

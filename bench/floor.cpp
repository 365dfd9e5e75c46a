// The whole run against its floor, piece by piece: each scene's time in a
// traced headless run beside what the kernels it cannot do without take at
// their best, timed in the same process: a copy and a CRC-32 of every Frame it
// presents, and in the fountain the particles' step and placing (on the x87
// where there is one), the fade and the text laid over every frame. What a
// scene does beyond those kernels (the pixel scenes' drawing, the pictures'
// decoding, the launches' trigonometry) is its rest, with no floor of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "demo/demo.h"
#include "display/display.h"
#include "display/frame_ops.h"
#include "machine/machine.h"
#include "machine/services.h"
#include "platform/crc.h"
#include "platform/trace.h"
#include "scenes/fountain.h"
#include "scenes/particles.h"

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

void run_against_floor(benchmark::State& state) {
    for (auto _ : state) {
        const Kernels k = time_kernels();
        // The best of five traced runs, scene by scene.
        SceneTimes best;
        best.seconds.fill(1e9);
        std::int32_t fountain_frames = 0;
        for (int round = 0; round < 5; ++round) {
            MachineOptions options;
            options.seed = 1;
            options.picture_folder = pictures;
            Machine m(options);
            UnwrittenTrace trace;
            SceneTimes times;
            m.backends = {&trace, &times};
            times.last = Clock::now();
            run_on_machine(m, run_demo);
            for (std::size_t i = 0; i < scene_count; ++i) best.seconds[i] = std::min(best.seconds[i], times.seconds[i]);
            best.presents = times.presents;
            fountain_frames = fountain_run.frame_counter;
        }
        std::printf("\n| scene | run | presents | copies and CRCs | fountain kernels | floor | rest |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        double run_total = 0, floor_total = 0;
        for (std::size_t i = 0; i < scene_count; ++i) {
            const double presents = static_cast<double>(best.presents[i]) * (k.copy + k.crc);
            double fountain = 0;
            if (demo_scenes[i].name == "run_fountain")
                fountain =
                    fountain_frames * (k.step + k.placing + k.fade) + static_cast<double>(best.presents[i]) * k.text;
            const double floor = presents + fountain;
            run_total += best.seconds[i];
            floor_total += floor;
            std::printf("| %zu %s | %.1f ms | %lld | %.1f ms | %.1f ms | %.1f ms | %.1f ms |\n", i + 1,
                        demo_scenes[i].name.data(), best.seconds[i] * 1e3, static_cast<long long>(best.presents[i]),
                        presents * 1e3, fountain * 1e3, floor * 1e3, (best.seconds[i] - floor) * 1e3);
        }
        std::printf("| whole run | %.1f ms | | | | %.1f ms | %.2f times the floor |\n\n", run_total * 1e3,
                    floor_total * 1e3, run_total / floor_total);
        std::printf(
            "kernels: copy %.2f us, CRC-32 %.2f us a Frame; fountain frame: step %.2f us, placing %.2f us, "
            "fade %.2f us, text %.2f us\n",
            k.copy * 1e6, k.crc * 1e6, k.step * 1e6, k.placing * 1e6, k.fade * 1e6, k.text * 1e6);
        state.counters["run_ms"] = run_total * 1e3;
        state.counters["floor_ms"] = floor_total * 1e3;
        state.counters["times_the_floor"] = run_total / floor_total;
    }
}
BENCHMARK(run_against_floor)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace treize

BENCHMARK_MAIN();

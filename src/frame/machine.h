// The emulated PC that the demo runs on: VGA state, machine clock, monitor,
// generator state and the back ends that receive what the monitor samples.
// Scenes never see this header; the display device and the services do.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "display/vga.h"
#include "frame/clock.h"

namespace treize {

// Mode 0x13 refreshes at 25.175 MHz / (800 x 449) = 70.086 Hz.
inline constexpr std::int64_t dot_clock_hz = 25'175'000;
inline constexpr std::int64_t dots_per_refresh = 800 * 449;

// Virtual time of refresh k, in nanoseconds since the run began (exact, floored).
constexpr std::int64_t refresh_time_ns(std::int64_t k) {
    // dots_per_refresh * 1e9 / dot_clock_hz reduced by 25: 14368000000 / 1007.
    return k * 14'368'000'000 / 1007;
}

// Ends the run from anywhere below the scenes (a failed picture, Esc in the window,
// the end of a recorded range): unwinds to the entry, which exits with `status`.
struct RunStop {
    int status;
};

struct MonitorSample {
    const VgaState& vga;
    std::int64_t refresh;  // index of the refresh since the run began
    std::int64_t time_ns;  // its virtual time
    bool changed;          // the VGA state differs from the previous sample's
};

struct SceneReport {
    int index;  // 1..11 in run order
    std::string_view scene;
    std::int64_t presents;
    std::uint32_t presents_crc32;
    std::uint32_t screen_crc32;
    std::uint32_t dac_crc32;
    std::int64_t rand_draws;
    std::int64_t random_draws;
    std::int64_t virtual_ns;
};

// Receives the monitor's samples and the scene boundaries. Implementations live
// in the platform layer (window, recorder outputs, trace, snapshots).
class Backend {
public:
    virtual ~Backend() = default;
    virtual void on_refresh(const MonitorSample& sample) { (void)sample; }
    virtual void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) {
        (void)index, (void)scene, (void)time_ns;
    }
    virtual void on_scene_end(const SceneReport& report, const VgaState& vga) {
        (void)report, (void)vga;
    }
    // Called once when the run ends, normally or early; `status` is the exit status.
    virtual void on_run_end(std::int64_t time_ns, int status) { (void)time_ns, (void)status; }
};

struct MachineOptions {
    Pace pace = Pace::period;
    std::optional<std::int64_t> seed;        // the time of day reads this for the whole run
    std::filesystem::path picture_folder = ".";
};

struct RandState {
    std::uint64_t s = 1;
};

struct RandomState {
    std::uint32_t words[31] = {};
    int front = 3;
    int rear = 0;
};

struct Machine {
    explicit Machine(MachineOptions options = {});

    MachineOptions options;
    VgaState vga;
    std::vector<Backend*> backends;

    // Clock and monitor.
    std::int64_t now_ns = 0;
    std::int64_t next_refresh = 0;
    std::int64_t next_refresh_ns = 0;
    std::uint64_t sampled_generation = ~std::uint64_t{0};
    std::chrono::steady_clock::time_point host_mark;
    int ops_since_sync = 0;

    // Generators.
    RandState rand_state;
    RandomState random_state;

    // Counters of the scene in progress.
    std::int64_t presents = 0;
    std::uint32_t presents_crc32 = 0;
    std::int64_t rand_draws = 0;
    std::int64_t random_draws = 0;
};

// The machine that the device and the services act on. Exactly one is current
// while a run is in progress (see MachineSession).
Machine& machine();

// Makes a machine current for its lifetime.
class MachineSession {
public:
    explicit MachineSession(Machine& m);
    ~MachineSession();
    MachineSession(const MachineSession&) = delete;
    MachineSession& operator=(const MachineSession&) = delete;

private:
    Machine* previous_;
};

// Advances the clock by the pace model's price of `count` units of `cost`
// (nothing when no machine is current).
void charge(Cost cost, std::int64_t count = 1);
// Advances the clock by a wait of `ns` (in every pace).
void advance_clock(std::int64_t ns);
// Marks the VGA state as changed for the monitor.
inline void touch_vga(Machine& m) { ++m.vga.generation; }

// Runs the whole demo on `m` and returns the exit status; back ends get every
// sample and scene boundary, and on_run_end however the run ends.
int run_on_machine(Machine& m);

}  // namespace treize

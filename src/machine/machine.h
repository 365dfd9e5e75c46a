// The emulated PC that a program runs on: VGA state, machine clock, monitor,
// generator state, and the back ends that receive what the monitor samples,
// what is presented and what is written to the console. It knows no program:
// run_on_machine is handed the one to run. Scenes never see this header; the
// display device, the reader and the services do.
#pragma once

#include <any>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/clock.h"
#include "machine/seek.h"
#include "machine/vga.h"

namespace treize {

// Mode 0x13 refreshes at 25.175 MHz / (800 x 449) = 70.086 Hz.
inline constexpr std::int64_t dot_clock_hz = 25'175'000;
inline constexpr std::int64_t dots_per_refresh = 800 * 449;

// Virtual time of refresh k, in nanoseconds since the run began (exact, floored).
constexpr std::int64_t refresh_time_ns(std::int64_t k) {
    // dots_per_refresh * 1e9 / dot_clock_hz reduced by 25: 14368000000 / 1007,
    // taken in whole periods of 1007 refreshes so that no product overflows
    // for any refresh whose time 64 bits hold.
    return k / 1007 * 14'368'000'000 + k % 1007 * 14'368'000'000 / 1007;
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
    // The scene in progress (from its start as the program marks it), 0 and
    // empty before the first.
    int scene = 0;
    std::string_view scene_name = {};
};

// What a scene did, told when it returns. What the back ends need beyond it
// (CRCs, pictures) they take from the VGA state and the presents they saw.
struct SceneReport {
    int index;  // 1..scene_count in run order
    std::string_view scene;
    std::int64_t presents;
    std::int64_t rand_draws;
    std::int64_t random_draws;
    std::int64_t virtual_ns;
};

// Receives the monitor's samples, the presented Frames, the console output and
// the scene boundaries. Implementations live in the platform layer (window,
// recorder outputs, trace, snapshots, terminal, web page).
class Backend {
public:
    virtual ~Backend() = default;
    virtual void on_refresh(const MonitorSample& sample) { (void)sample; }
    // Each Frame the program presents, when it is presented.
    virtual void on_present(const Frame& frame) { (void)frame; }
    // Text the program writes to its standard output, as its bytes stand (the
    // demo's messages are in code page 437).
    virtual void on_message(std::string_view text) { (void)text; }
    // The transition in front of scene `index` (routine name `scene`) begins.
    virtual void on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) {
        (void)index, (void)scene, (void)time_ns;
    }
    virtual void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) {
        (void)index, (void)scene, (void)time_ns;
    }
    virtual void on_scene_end(const SceneReport& report, const VgaState& vga) {
        (void)report, (void)vga;
    }
    // A seek has landed: what came before it ran unseen (no samples, presents or
    // scene boundaries; the program's messages are still handed on), and what
    // follows may have nothing to do with what this back end saw last.
    virtual void on_seek(const SeekLanding& landing) { (void)landing; }
    // Called once when the run ends, normally or early; `status` is the exit status.
    virtual void on_run_end(std::int64_t time_ns, int status) { (void)time_ns, (void)status; }
};

// A back end in front of another, `inner`: every event is handed on to it as
// it comes. A wrapper derives from this and overrides only the events it
// changes, so that none it leaves alone is lost on the way.
class ForwardingBackend : public Backend {
public:
    explicit ForwardingBackend(Backend& inner) : inner_(inner) {}
    void on_refresh(const MonitorSample& sample) override { inner_.on_refresh(sample); }
    void on_present(const Frame& frame) override { inner_.on_present(frame); }
    void on_message(std::string_view text) override { inner_.on_message(text); }
    void on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) override {
        inner_.on_transition_begin(index, scene, time_ns);
    }
    void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) override {
        inner_.on_scene_begin(index, scene, time_ns);
    }
    void on_scene_end(const SceneReport& report, const VgaState& vga) override { inner_.on_scene_end(report, vga); }
    void on_seek(const SeekLanding& landing) override { inner_.on_seek(landing); }
    void on_run_end(std::int64_t time_ns, int status) override { inner_.on_run_end(time_ns, status); }

protected:
    Backend& inner() const { return inner_; }

private:
    Backend& inner_;
};

struct MachineOptions {
    Pace pace = Pace::period;
    std::optional<std::int64_t> seed;        // the time of day reads this for the whole run
    // Without a seed: the time of day at virtual time 0, gone on with the
    // run's clock; empty: the host's time of day as the machine is made.
    std::optional<std::int64_t> clock_start;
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

// The machine as it stands at the start of a scene: all that the rest of a run
// depends on, with the program's own state beside it.
struct Checkpoint;

// A program that a run can be sent back into: besides its start, it can be
// entered at the start of any scene it marks, and at the re-entry points it
// marks inside a scene, with its own module-level state put back as it was
// there.
struct Program {
    std::int32_t (*start)() = nullptr;
    // Goes on from the start of scene `scene` to the end of the program, as the
    // program does after it calls mark_scene_start(scene, ...). Null: the
    // program can only be run again from its start.
    std::int32_t (*resume)(int scene) = nullptr;
    // The program's state outside the machine, kept with each checkpoint.
    std::any (*save_state)() = nullptr;
    void (*restore_state)(const std::any& state) = nullptr;
    // Goes on from a re-entry point inside scene `scene` to the end of the
    // program, the point being the one its restored state stands at. Null:
    // the program offers none, and the machine keeps none inside a scene.
    std::int32_t (*resume_within)(int scene) = nullptr;
    // The bytes a saved state holds beyond the std::any itself, which the
    // checkpoints' memory budget counts.
    std::size_t (*state_bytes)(const std::any& state) = nullptr;
};

// Inside a scene a checkpoint is kept at a re-entry point once this much
// virtual time has passed since the nearest one before it: the dearest scenes
// run some 6 ms of the host's time for a second of theirs natively, about four
// times that in WebAssembly, so a seek runs at most half a second unseen.
inline constexpr std::int64_t checkpoint_spacing_ns = 500'000'000;
// What the checkpoints of one run may hold at most, in bytes; past it the
// machine keeps no more inside scenes (the scenes' starts are always kept).
inline constexpr std::size_t checkpoint_budget_bytes = 16u << 20;

// The device, the reader and the services act on these fields; a back end
// takes what it needs from the events and from a RunControl
// (machine/run_control.h), never from here.
struct Machine {
    explicit Machine(MachineOptions options = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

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
    std::int64_t rand_draws = 0;
    std::int64_t random_draws = 0;

    // The scene in progress, from its start as the program marks it.
    int scene = 0;
    std::string_view scene_name;

    // The time of day at virtual time 0 of a run without a fixed seed: the
    // clock the program reads goes on from there with virtual time, so a run
    // gone back to a checkpoint reads what it read the first time.
    std::int64_t time_of_day_at_start = 0;

    // Seeking: the run's checkpoints in time order (the run's start first),
    // what they hold, when a re-entry point next keeps one, and the step the
    // seek is at (machine/seek.h).
    const Program* program = nullptr;
    std::vector<std::unique_ptr<Checkpoint>> checkpoints;
    std::size_t checkpoint_bytes = 0;
    std::int64_t next_checkpoint_ns = 0;
    Seek seek;
};

// The current machine, or null outside a run.
Machine* current_machine();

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

namespace machine_detail {
// What machine and charge need of machine.cpp; nothing else uses these.
extern Machine* current;
[[noreturn]] void no_machine_running();
void sample_refreshes(Machine& m);
// Never inlined: the link put it, clock reads and all, at each of the
// particle step's charges, code that V8 then optimises for nothing.
[[gnu::noinline]] void charge_native(Machine& m, Cost cost);
}  // namespace machine_detail

// The machine that the device and the services act on. Exactly one is current
// while a run is in progress (see MachineSession); calling this with none
// current is a programming error and throws std::logic_error. Inline, as
// charge is: every pixel the device writes asks for it.
inline Machine& machine() {
    if (!machine_detail::current) [[unlikely]]
        machine_detail::no_machine_running();
    return *machine_detail::current;
}

// Advances the clock by the pace model's price of `count` units of `cost`
// (nothing when no machine is current). Inline: the particle arithmetic
// charges some ten million times a run, and at the period pace a charge is
// an addition and a comparison. Always inline: a call would cost more than
// that, and the inliner's budget for a large program runs out before it gets
// to the device's pixel.
[[gnu::always_inline]] inline void charge(Cost cost, std::int64_t count = 1) {
    // Arithmetic services are also used outside a run (tools, tests): nothing to charge then.
    Machine* m = machine_detail::current;
    if (!m) return;
    if (m->options.pace == Pace::period) [[likely]] {
        m->now_ns += period_cost_ns(cost) * count;
        // A refresh falls due once in thousands of charges. Said so, Clang
        // keeps the x87 registers of the fountain's step across the call only
        // on its way, where without it every charge spilled them to memory.
        if (m->next_refresh_ns <= m->now_ns) [[unlikely]]
            machine_detail::sample_refreshes(*m);
    } else {
        machine_detail::charge_native(*m, cost);
    }
}
// Advances the clock by a wait of `ns` (in every pace).
void advance_clock(std::int64_t ns);
// Marks the VGA state as changed for the monitor.
inline void touch_vga(Machine& m) { ++m.vga.generation; }

// Hands `frame` to the back ends as presented and counts it.
void report_present(const Frame& frame);
// Writes `text` to the program's standard output, that is: to the back ends.
void write_console(std::string_view text);
// Scene boundaries for the back ends; the scene's counters start at 0.
void report_transition_begin(int index, std::string_view scene);
void report_scene_begin(int index, std::string_view scene);
void report_scene_end(int index, std::string_view scene);

// The program passes the start of scene `index`: the first time a run gets
// here, the machine keeps a checkpoint of itself and of the program's state.
void mark_scene_start(int index, std::string_view scene);
// The program passes a re-entry point inside the scene in progress, where
// Program::resume_within can take the run on from its saved state: the machine
// keeps a checkpoint there when checkpoint_spacing_ns has passed since the
// nearest one before and the budget allows (at the period pace only, where a
// seek can land inside a scene).
void mark_reentry_point();

// The run's checkpoints as a seek chooses among them, in time order.
std::vector<CheckpointTime> kept_checkpoints(const Machine& m);

// Sends the run to `target`. Called from a back end's handler (or before the
// run starts), it takes effect once every back end has had the event in hand:
// the run goes back to the nearest checkpoint at or before the target, or on
// from where it is when that is nearer, and runs unseen up to the target, never
// waiting; there each back end gets on_seek, then what follows. A target past
// the end ends the run unseen. At the native pace, where virtual time follows
// the host's clock, a seek goes to a scene's start only: a target with an offset
// is refused (false), as is a scene number below 0.
bool request_seek(Machine& m, SeekTarget target);
// True when `pace` can seek to `target` (see request_seek).
bool can_seek(Pace pace, SeekTarget target);

// Runs `program` on `m` and returns the exit status: its result, or the status of
// a RunStop that ended it. Back ends get every sample and scene boundary that
// is not skipped by a seek, and on_run_end however the run ends.
int run_on_machine(Machine& m, const Program& program);
// A program that can only be run from its start.
int run_on_machine(Machine& m, std::int32_t (*start)());

}  // namespace treize

#include "machine/machine.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace treize {

Machine* machine_detail::current = nullptr;

struct Checkpoint {
    VgaState vga;
    std::int64_t now_ns;
    std::int64_t next_refresh;
    std::int64_t next_refresh_ns;
    std::uint64_t sampled_generation;
    RandState rand_state;
    RandomState random_state;
    std::int64_t presents;
    std::int64_t rand_draws;
    std::int64_t random_draws;
    int scene;
    std::string_view scene_name;
    bool within = false;  // kept at a re-entry point inside the scene
    std::any program_state;
};

namespace {

using machine_detail::current;
using machine_detail::sample_refreshes;

// In native pace the host clock is read every so many charges, and always
// around waits and samples, so that cheap operations stay cheap.
constexpr int native_sync_interval = 64;

constexpr std::uint64_t never_sampled = ~std::uint64_t{0};

// Unwinds the program to run_on_machine, which puts the checkpoint at `place`
// in the machine's list back and enters the program there.
struct BackToCheckpoint {
    std::size_t place;
};

// The part of the machine a checkpoint keeps, copied either way: one list of
// fields, so a field added to one direction is in the other too.
template <class To, class From>
void copy_run_state(To& to, const From& from) {
    to.vga = from.vga;
    to.now_ns = from.now_ns;
    to.next_refresh = from.next_refresh;
    to.next_refresh_ns = from.next_refresh_ns;
    to.sampled_generation = from.sampled_generation;
    to.rand_state = from.rand_state;
    to.random_state = from.random_state;
    to.presents = from.presents;
    to.rand_draws = from.rand_draws;
    to.random_draws = from.random_draws;
    to.scene = from.scene;
    to.scene_name = from.scene_name;
}

std::unique_ptr<Checkpoint> checkpoint_of(const Machine& m, bool within) {
    auto c = std::make_unique<Checkpoint>();
    copy_run_state(*c, m);
    c->within = within;
    if (m.program && m.program->save_state) c->program_state = m.program->save_state();
    return c;
}

std::size_t bytes_of(const Machine& m, const Checkpoint& c) {
    const bool counted = m.program && m.program->state_bytes && c.program_state.has_value();
    return sizeof(Checkpoint) + (counted ? m.program->state_bytes(c.program_state) : 0);
}

// The first checkpoint kept after `time_ns`: the place a new one at that time goes.
std::vector<std::unique_ptr<Checkpoint>>::iterator first_after(Machine& m, std::int64_t time_ns) {
    return std::upper_bound(m.checkpoints.begin(), m.checkpoints.end(), time_ns,
                            [](std::int64_t t, const std::unique_ptr<Checkpoint>& c) { return t < c->now_ns; });
}

void keep(Machine& m, std::unique_ptr<Checkpoint> c) {
    m.checkpoint_bytes += bytes_of(m, *c);
    const auto at = first_after(m, c->now_ns);
    m.checkpoints.insert(at, std::move(c));
}

// A re-entry point keeps a checkpoint once the spacing has passed since the
// nearest one at or before the run's time, whichever pass got there.
void plan_next_checkpoint(Machine& m) {
    const auto after = first_after(m, m.now_ns);
    const std::int64_t before_ns = after == m.checkpoints.begin() ? 0 : (*std::prev(after))->now_ns;
    m.next_checkpoint_ns = before_ns + checkpoint_spacing_ns;
}

void restore(Machine& m, const Checkpoint& c) {
    // Generations never repeat within a run, so a back end that compares them
    // cannot take a picture after the seek for one it showed before; their
    // differences, which tell the monitor what changed, stay as they were.
    const std::uint64_t shift = m.vga.generation + 1 - c.vga.generation;
    copy_run_state(m, c);
    m.vga.generation += shift;
    if (m.sampled_generation != never_sampled) m.sampled_generation += shift;
    m.host_mark = std::chrono::steady_clock::now();
    m.ops_since_sync = 0;
    if (m.program && m.program->restore_state) m.program->restore_state(c.program_state);
    plan_next_checkpoint(m);
}

// Acts on a seek asked for: either returns, the run going on (unseen) from
// where it is, or throws BackToCheckpoint. A run that has ended always goes back.
void act_on_seek(Machine& m, bool ended = false) {
    if (m.seek.step() != SeekStep::asked) return;
    if (const auto back = m.seek.act(kept_checkpoints(m), m.scene, m.now_ns, ended)) throw BackToCheckpoint{*back};
}

// The landing: when a seek running unseen has reached `time_ns`, what happens
// there is the first thing the back ends see again, so they learn of the
// landing first. A seek they ask for then is acted on at once.
void land_if_reached(Machine& m, std::int64_t time_ns) {
    if (!m.seek.reached(time_ns)) return;
    const SeekLanding landing{m.seek.land(), m.next_refresh, m.scene, m.scene_name};
    for (Backend* b : m.backends) b->on_seek(landing);
    act_on_seek(m);
}

}  // namespace

std::vector<CheckpointTime> kept_checkpoints(const Machine& m) {
    std::vector<CheckpointTime> times;
    times.reserve(m.checkpoints.size());
    for (const auto& c : m.checkpoints) times.push_back({c->scene, c->now_ns, c->within});
    return times;
}

void machine_detail::sample_refreshes(Machine& m) {
    while (m.next_refresh_ns <= m.now_ns) {
        const bool changed = m.vga.generation != m.sampled_generation;
        m.sampled_generation = m.vga.generation;
        land_if_reached(m, m.next_refresh_ns);
        if (m.seek.seen()) {
            const MonitorSample sample{m.vga, m.next_refresh, m.next_refresh_ns, changed, m.scene, m.scene_name};
            for (Backend* b : m.backends) b->on_refresh(sample);
        }
        ++m.next_refresh;
        m.next_refresh_ns = refresh_time_ns(m.next_refresh);
        act_on_seek(m);
    }
}

namespace {

// Native pace: the host time spent since the last mark becomes virtual time.
// Time spent inside back ends (drawing, encoding, sleeping) is not the demo's and
// is left out by taking a fresh mark after them.
void sync_native(Machine& m) {
    const auto now = std::chrono::steady_clock::now();
    m.now_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(now - m.host_mark).count();
    m.host_mark = now;
    m.ops_since_sync = 0;
    if (m.next_refresh_ns <= m.now_ns) {
        sample_refreshes(m);
        m.host_mark = std::chrono::steady_clock::now();
    }
}

}  // namespace

Machine::Machine(MachineOptions opts)
    : options(std::move(opts)),
      time_of_day_at_start(options.clock_start ? *options.clock_start : static_cast<std::int64_t>(std::time(nullptr))) {
    host_mark = std::chrono::steady_clock::now();
}

Machine::~Machine() = default;

void machine_detail::no_machine_running() { throw std::logic_error("no machine is running"); }

Machine* current_machine() { return current; }

MachineSession::MachineSession(Machine& m) : previous_(current) { current = &m; }
MachineSession::~MachineSession() { current = previous_; }

void machine_detail::charge_native(Machine& m, Cost cost) {
    if (++m.ops_since_sync >= native_sync_interval || cost == Cost::present_frame ||
        cost == Cost::fill_screen || cost == Cost::mode_set)
        sync_native(m);
}

void advance_clock(std::int64_t ns) {
    Machine& m = machine();
    if (m.options.pace == Pace::native) sync_native(m);
    m.now_ns += ns;
    sample_refreshes(m);
    if (m.options.pace == Pace::native) m.host_mark = std::chrono::steady_clock::now();
}

void report_present(const Frame& frame) {
    Machine& m = machine();
    ++m.presents;
    land_if_reached(m, m.now_ns);
    if (m.seek.seen())
        for (Backend* b : m.backends) b->on_present(frame);
    act_on_seek(m);
}

void write_console(std::string_view text) {
    // Never unseen: the demo's messages say why a run stops.
    Machine& m = machine();
    for (Backend* b : m.backends) b->on_message(text);
    act_on_seek(m);
}

void report_transition_begin(int index, std::string_view scene) {
    Machine& m = machine();
    land_if_reached(m, m.now_ns);
    if (m.seek.seen())
        for (Backend* b : m.backends) b->on_transition_begin(index, scene, m.now_ns);
    act_on_seek(m);
}

void report_scene_begin(int index, std::string_view scene) {
    Machine& m = machine();
    m.scene = index;
    m.scene_name = scene;
    land_if_reached(m, m.now_ns);
    if (m.seek.seen())
        for (Backend* b : m.backends) b->on_scene_begin(index, scene, m.now_ns);
    m.presents = 0;
    m.rand_draws = 0;
    m.random_draws = 0;
    act_on_seek(m);
}

void report_scene_end(int index, std::string_view scene) {
    Machine& m = machine();
    const SceneReport report{index, scene, m.presents, m.rand_draws, m.random_draws, m.now_ns};
    land_if_reached(m, m.now_ns);
    if (m.seek.seen())
        for (Backend* b : m.backends) b->on_scene_end(report, m.vga);
    act_on_seek(m);
}

void mark_scene_start(int index, std::string_view scene) {
    Machine& m = machine();
    m.scene = index;
    m.scene_name = scene;
    if (m.program && m.program->resume &&
        std::none_of(m.checkpoints.begin(), m.checkpoints.end(),
                     [index](const auto& c) { return c->scene == index && !c->within; }))
        keep(m, checkpoint_of(m, false));
    m.seek.pass_scene_start(index, m.now_ns);
}

void mark_reentry_point() {
    Machine& m = machine();
    if (m.now_ns < m.next_checkpoint_ns) return;
    plan_next_checkpoint(m);
    if (m.now_ns < m.next_checkpoint_ns) return;
    m.next_checkpoint_ns = m.now_ns + checkpoint_spacing_ns;
    if (!m.program || !m.program->resume_within || m.options.pace != Pace::period) return;
    auto c = checkpoint_of(m, true);
    if (m.checkpoint_bytes + bytes_of(m, *c) <= checkpoint_budget_bytes) keep(m, std::move(c));
}

bool can_seek(Pace pace, SeekTarget target) {
    return target.scene >= 0 && target.offset_ns >= 0 && (pace == Pace::period || target.offset_ns == 0);
}

bool request_seek(Machine& m, SeekTarget target) {
    if (!can_seek(m.options.pace, target)) return false;
    m.seek.ask(target);
    return true;
}

int run_on_machine(Machine& m, const Program& program) {
    MachineSession session(m);
    m.program = &program;
    m.host_mark = std::chrono::steady_clock::now();
    m.checkpoints.clear();
    m.checkpoint_bytes = 0;
    keep(m, checkpoint_of(m, false));
    plan_next_checkpoint(m);
    const Checkpoint* entry = m.checkpoints.front().get();
    const auto enter = [&program](const Checkpoint& c) {
        if (c.within) return program.resume_within(c.scene);
        return c.scene == 0 ? program.start() : program.resume(c.scene);
    };
    for (;;) {
        int status = 0;
        try {
            act_on_seek(m);
            status = enter(*entry);
        } catch (const RunStop& stop) {
            status = stop.status;
        } catch (const BackToCheckpoint& back) {
            entry = m.checkpoints.at(back.place).get();
            restore(m, *entry);
            continue;
        }
        for (Backend* b : m.backends) b->on_run_end(m.now_ns, status);
        // A seek asked for at the end takes the run back into the program.
        if (m.seek.step() != SeekStep::asked) return status;
        try {
            act_on_seek(m, true);
        } catch (const BackToCheckpoint& back) {
            entry = m.checkpoints.at(back.place).get();
            restore(m, *entry);
        }
    }
}

int run_on_machine(Machine& m, std::int32_t (*start)()) {
    const Program program{start};
    return run_on_machine(m, program);
}

}  // namespace treize

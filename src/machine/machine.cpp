#include "machine/machine.h"

#include <stdexcept>

namespace treize {

Machine* machine_detail::current = nullptr;

namespace {

using machine_detail::current;
using machine_detail::sample_refreshes;

// In native pace the host clock is read every so many charges, and always
// around waits and samples, so that cheap operations stay cheap.
constexpr int native_sync_interval = 64;

}  // namespace

void machine_detail::sample_refreshes(Machine& m) {
    while (m.next_refresh_ns <= m.now_ns) {
        const bool changed = m.vga.generation != m.sampled_generation;
        m.sampled_generation = m.vga.generation;
        const MonitorSample sample{m.vga, m.next_refresh, m.next_refresh_ns, changed};
        for (Backend* b : m.backends) b->on_refresh(sample);
        ++m.next_refresh;
        m.next_refresh_ns = refresh_time_ns(m.next_refresh);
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

Machine::Machine(MachineOptions opts) : options(std::move(opts)) {
    host_mark = std::chrono::steady_clock::now();
}

Machine& machine() {
    if (!current) throw std::logic_error("no machine is running");
    return *current;
}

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
    for (Backend* b : m.backends) b->on_present(frame);
}

void write_console(std::string_view text) {
    for (Backend* b : machine().backends) b->on_message(text);
}

void report_transition_begin(int index, std::string_view scene) {
    Machine& m = machine();
    for (Backend* b : m.backends) b->on_transition_begin(index, scene, m.now_ns);
}

void report_scene_begin(int index, std::string_view scene) {
    Machine& m = machine();
    for (Backend* b : m.backends) b->on_scene_begin(index, scene, m.now_ns);
    m.presents = 0;
    m.rand_draws = 0;
    m.random_draws = 0;
}

void report_scene_end(int index, std::string_view scene) {
    Machine& m = machine();
    const SceneReport report{index, scene, m.presents, m.rand_draws, m.random_draws, m.now_ns};
    for (Backend* b : m.backends) b->on_scene_end(report, m.vga);
}

int run_on_machine(Machine& m, Program program) {
    MachineSession session(m);
    m.host_mark = std::chrono::steady_clock::now();
    int status = 0;
    try {
        status = program();
    } catch (const RunStop& stop) {
        status = stop.status;
    }
    for (Backend* b : m.backends) b->on_run_end(m.now_ns, status);
    return status;
}

}  // namespace treize

// A seek, then playing on, gives what a straight run gives from the same moment:
// the same samples, presents, messages and scene reports, whatever came before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "machine/machine.h"
#include "scenes/particles.h"
#include "scenes/pixel_shapes.h"
#include "support/test_machine.h"

namespace treize {
namespace {

std::uint64_t hash_bytes(const std::uint8_t* data, std::size_t size, std::uint64_t h = 0x9e3779b97f4a7c15ULL) {
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 0x100000001b3ULL;
        h ^= h >> 29;
    }
    for (std::size_t i = size / 8 * 8; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ULL;
    return h;
}

// One thing a back end was handed, with the scene it belongs to as the back
// end can tell (from the scene boundaries, or from where a seek landed).
struct Event {
    char kind;            // s(ample) p(resent) m(essage) t(ransition) b(egin) e(nd) r(un end)
    std::int64_t number;  // refresh, scene index or status
    std::int64_t time_ns; // the sample's time, or the machine clock when it was handed on
    std::uint64_t hash;   // of what it carries
    int scene;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << e.kind << ' ' << e.number << " at " << e.time_ns << " in scene " << e.scene;
}

std::uint64_t hash_of(const VgaState& vga) {
    return hash_bytes(vga.dac.data(), vga.dac.size(), hash_bytes(vga.screen.data(), vga.screen.size())) ^
           static_cast<std::uint64_t>(vga.mode);
}

// What the scenes keep between their calls, which a seek must put back too.
std::uint64_t hash_of_scene_state() {
    const auto bytes = [](const auto& value, std::uint64_t h) {
        return hash_bytes(reinterpret_cast<const std::uint8_t*>(&value), sizeof value, h);
    };
    return bytes(wandering_frame,
                 bytes(roaming_origin, bytes(shape_heading, bytes(arrow_points, bytes(shape_points, 0)))));
}

struct EventLog : Backend {
    std::vector<Event> events;
    int scene = 0;
    bool logging = true;

    void add(char kind, std::int64_t number, std::int64_t time_ns, std::uint64_t hash) {
        if (logging) events.push_back({kind, number, time_ns, hash, scene});
    }
    void on_refresh(const MonitorSample& s) override {
        add('s', s.refresh, s.time_ns, hash_of(s.vga) ^ (s.changed ? 1u : 0u));
    }
    void on_present(const Frame& f) override { add('p', 0, machine().now_ns, hash_bytes(f.data(), f.size())); }
    void on_message(std::string_view text) override {
        add('m', 0, machine().now_ns, hash_bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    void on_transition_begin(int index, std::string_view, std::int64_t time_ns) override {
        scene = index;
        add('t', index, time_ns, hash_of_scene_state());
    }
    void on_scene_begin(int index, std::string_view name, std::int64_t time_ns) override {
        scene = index;
        add('b', index, time_ns, hash_of_scene_state() ^ name.size());
    }
    void on_scene_end(const SceneReport& r, const VgaState& vga) override {
        const std::int64_t counts[] = {r.presents, r.rand_draws, r.random_draws, r.virtual_ns};
        add('e', r.index, machine().now_ns,
            hash_of(vga) ^ hash_bytes(reinterpret_cast<const std::uint8_t*>(counts), sizeof counts));
    }
    void on_run_end(std::int64_t time_ns, int status) override { add('r', status, time_ns, 0); }
};

// The straight run of seed 1, once for the whole suite.
const std::vector<Event>& straight_run() {
    static const std::vector<Event> events = [] {
        testing::TestMachine tm;
        EventLog log;
        tm.machine.backends = {&log};
        run_on_machine(tm.machine, demo_program);
        return log.events;
    }();
    return events;
}

// Where each scene starts in the straight run, and where the run ends.
std::vector<std::int64_t> scene_starts() {
    std::vector<std::int64_t> starts(12, 0);
    for (const Event& e : straight_run()) {
        if (e.kind == 't' || (e.kind == 'b' && e.number <= 2)) starts[e.number] = e.time_ns;
        if (e.kind == 'r') starts[0] = e.time_ns;
    }
    return starts;
}

// What a straight run hands on from `time_ns`: from the first event at or after it.
std::vector<Event> straight_from(std::int64_t time_ns, std::size_t count) {
    const auto& all = straight_run();
    const auto first = std::find_if(all.begin(), all.end(), [&](const Event& e) { return e.time_ns >= time_ns; });
    std::vector<Event> out(first, all.end());
    if (out.size() > count) out.resize(count);
    return out;
}

// Goes to each moment in turn, from wherever the previous one left the run,
// and logs what it plays there for a few dozen refreshes.
struct SeekTour : EventLog {
    struct Visit {
        SeekTarget target;
        std::vector<Event> events;
        bool landed = false;
        SeekLanding landing{};
    };
    static constexpr int refreshes_per_visit = 36;

    Machine& m;
    std::vector<Visit> visits;
    std::size_t next = 0;
    int samples_left = 0;

    SeekTour(Machine& machine, std::vector<SeekTarget> targets) : m(machine) {
        for (const SeekTarget& t : targets) visits.push_back({t, {}});
        logging = false;
        go_on();
    }
    void go_on() {
        logging = false;
        if (next == visits.size()) return;
        ASSERT_TRUE(request_seek(m, visits[next].target));
        ++next;
    }
    Visit& visit() { return visits[next - 1]; }
    void on_seek(const SeekLanding& landing) override {
        visit().landed = true;
        visit().landing = landing;
        scene = landing.scene;
        logging = true;
        samples_left = refreshes_per_visit;
    }
    void flush() {
        if (logging) visit().events = std::move(events);
        events.clear();
    }
    void on_refresh(const MonitorSample& s) override {
        EventLog::on_refresh(s);
        if (logging && --samples_left == 0) {
            flush();
            go_on();
            // The rest of the run after the last visit is of no interest.
            if (m.seek.step() != SeekStep::asked) throw RunStop{0};
        }
    }
    void on_run_end(std::int64_t time_ns, int status) override {
        EventLog::on_run_end(time_ns, status);
        flush();
        go_on();
    }
};

// Runs the tour on a machine of its own.
std::vector<SeekTour::Visit> tour(const std::vector<SeekTarget>& targets) {
    testing::TestMachine tm;
    SeekTour tour(tm.machine, targets);
    tm.machine.backends = {&tour};
    run_on_machine(tm.machine, demo_program);
    EXPECT_EQ(tour.next, targets.size()) << "the run ended before every seek was made";
    return tour.visits;
}

// What a straight run hands on from the start of scene `scene`: from its
// transition, or from the scene itself for the first two.
std::vector<Event> straight_from_scene(int scene, std::size_t count) {
    const auto& all = straight_run();
    const auto first = std::find_if(all.begin(), all.end(), [&](const Event& e) {
        return e.kind == (scene >= 3 ? 't' : 'b') && e.number == scene;
    });
    std::vector<Event> out(first, all.end());
    if (out.size() > count) out.resize(count);
    return out;
}

void expect_events(const SeekTour::Visit& v, const std::vector<Event>& expected, std::int64_t time_ns) {
    ASSERT_TRUE(v.landed) << "no landing at " << time_ns;
    EXPECT_EQ(v.landing.time_ns, time_ns);
    ASSERT_FALSE(expected.empty());
    const auto first_sample = std::find_if(expected.begin(), expected.end(), [](const Event& e) { return e.kind == 's'; });
    if (first_sample != expected.end()) {
        EXPECT_EQ(v.landing.refresh, first_sample->number) << "at " << time_ns;
    }
    ASSERT_EQ(v.events.size(), expected.size()) << "at " << time_ns;
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(v.events[i], expected[i]) << "event " << i << " after a seek to " << time_ns;
}

void expect_straight(const SeekTour::Visit& v, std::int64_t time_ns) {
    expect_events(v, straight_from(time_ns, v.events.size()), time_ns);
}

// A seek to a scene's start lands after what the previous scene does at the
// same instant (its end).
void expect_scene_start(const SeekTour::Visit& v, int scene) {
    expect_events(v, straight_from_scene(scene, v.events.size()), scene_starts()[static_cast<std::size_t>(scene)]);
}

// Random moments in every scene, in a shuffled order, then all of them again
// the other way round: forward and back, cold and from checkpoints.
TEST(Seek, PlaysOnAsAStraightRunFromRandomMomentsInEveryScene) {
    const auto starts = scene_starts();
    const std::int64_t end_ns = starts[0];
    std::mt19937_64 random(18);
    std::vector<std::int64_t> moments = {0, starts[3], starts[11], starts[11] - 1, refresh_time_ns(1234),
                                         end_ns - refresh_time_ns(5)};
    for (int scene = 1; scene <= 11; ++scene) {
        const std::int64_t begin = starts[scene];
        const std::int64_t end = scene == 11 ? end_ns : starts[scene + 1];
        for (int i = 0; i < 3; ++i)
            moments.push_back(begin + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(end - begin)));
    }
    std::shuffle(moments.begin(), moments.end(), random);
    std::vector<std::int64_t> order = moments;
    order.insert(order.end(), moments.rbegin(), moments.rend());
    std::vector<SeekTarget> targets;
    for (const std::int64_t t : order) targets.push_back({0, t});

    const auto visits = tour(targets);
    for (std::size_t i = 0; i < visits.size(); ++i) expect_straight(visits[i], order[i]);
}

// The resident memory of this process, in bytes.
std::int64_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Seek after seek, as a player's keys give them: each seek, once landed, asks
// for the next, anywhere in the run. Once every scene has been passed (and so
// every checkpoint kept), memory stays flat however many seeks follow.
TEST(Seek, MemoryStaysFlatOverTwentyThousandSeeks) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory aside (up to 256 MB) to catch a use
    // after free, so resident memory grows with every restore there; its leak
    // check at exit is what watches this build.
    GTEST_SKIP() << "resident memory is not a measure under AddressSanitizer";
#endif
    struct Seeker : Backend {
        Machine& m;
        std::mt19937_64 random{33};
        int landed = 0;
        std::int64_t warm = 0, last = 0;
        explicit Seeker(Machine& machine) : m(machine) {}
        void on_seek(const SeekLanding&) override {
            ++landed;
            if (landed == 2'000) warm = resident_bytes();
            if (landed == 20'000) {
                last = resident_bytes();
                throw RunStop{0};
            }
            const int scene = 1 + static_cast<int>(random() % 11);
            ASSERT_TRUE(request_seek(m, {scene, static_cast<std::int64_t>(random() % 30'000'000)}));
        }
    };
    testing::TestMachine tm;
    Seeker seeker(tm.machine);
    tm.machine.backends = {&seeker};
    // Every scene's start passed once first, so that later seeks make no checkpoint.
    ASSERT_TRUE(request_seek(tm.machine, {11, 0}));
    run_on_machine(tm.machine, demo_program);
    ASSERT_EQ(seeker.landed, 20'000);
    // 18,000 seeks at the 370 bytes each that a leak once cost would be 6.6 MB.
    EXPECT_LT(seeker.last - seeker.warm, 1'000'000) << seeker.warm << " then " << seeker.last;
}

// A whole run keeps checkpoints at the re-entry points of the wandering
// diamonds and the fountain, no two nearer than the spacing and none of those
// scenes with a longer stretch than a second (a fountain's burst) without
// one, all within the budget; every other scene has its start's only.
TEST(Checkpoints, AWholeRunKeepsThemDenseInsideTheDearScenes) {
    testing::TestMachine tm;
    run_on_machine(tm.machine, demo_program);
    const std::vector<CheckpointTime> kept = kept_checkpoints(tm.machine);
    ASSERT_EQ(kept.front().scene, 0);
    const std::vector<int> offering = {5, 8, 11};
    for (int scene = 1; scene <= 11; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        std::vector<CheckpointTime> own;
        for (const CheckpointTime& c : kept)
            if (c.scene == scene) own.push_back(c);
        ASSERT_FALSE(own.empty());
        EXPECT_FALSE(own.front().within);
        const bool offers = std::find(offering.begin(), offering.end(), scene) != offering.end();
        if (!offers) {
            EXPECT_EQ(own.size(), 1u);
            continue;
        }
        EXPECT_GT(own.size(), 5u);
        for (std::size_t i = 1; i < own.size(); ++i) {
            EXPECT_TRUE(own[i].within);
            EXPECT_GE(own[i].time_ns - own[i - 1].time_ns, checkpoint_spacing_ns);
            EXPECT_LE(own[i].time_ns - own[i - 1].time_ns, 1'000'000'000);
        }
    }
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(),
                               [](const CheckpointTime& a, const CheckpointTime& b) { return a.time_ns < b.time_ns; }));
    EXPECT_LE(tm.machine.checkpoint_bytes, checkpoint_budget_bytes);
}

// Around the time of a checkpoint kept inside a scene: a nanosecond before,
// at it (where what the scene did before the re-entry point is handed on
// first) and after, each from a run that has kept them all.
TEST(Checkpoints, ASeekAroundOneKeptInsideAScenePlaysOnAsAStraightRun) {
    std::vector<std::int64_t> inside;
    {
        testing::TestMachine tm;
        run_on_machine(tm.machine, demo_program);
        for (const CheckpointTime& c : kept_checkpoints(tm.machine))
            if (c.within) inside.push_back(c.time_ns);
    }
    ASSERT_GT(inside.size(), 20u);
    // The wandering diamond's first two, one halfway, the fountain's last.
    const std::vector<std::int64_t> chosen = {inside[0], inside[1], inside[inside.size() / 2], inside.back()};
    std::vector<std::int64_t> order;
    std::vector<SeekTarget> targets = {{0, scene_starts()[0] + 1}};
    for (const std::int64_t t : chosen)
        for (const std::int64_t d : {-1, 0, 1}) {
            order.push_back(t + d);
            targets.push_back({0, t + d});
        }
    const auto visits = tour(targets);
    EXPECT_FALSE(visits[0].landed);
    for (std::size_t i = 0; i < order.size(); ++i) expect_straight(visits[i + 1], order[i]);
}

// A scene and an offset go to the same place as the time they add up to, and
// a seek at the end of the run (or past it) takes the run back.
TEST(Seek, SceneTargetsAndTheEndOfTheRun) {
    const auto starts = scene_starts();
    const std::int64_t end_ns = starts[0];
    const std::vector<SeekTarget> targets = {
        {11, 2'500'000'000},  // ahead of every checkpoint
        {4, 0},
        {10, 700'000'000},
        {2, 0},
        {0, end_ns + 1'000'000'000},  // past the end: the run ends unseen
        {6, 123'456'789},            // asked for after the end
    };
    const auto visits = tour(targets);
    expect_straight(visits[0], starts[11] + 2'500'000'000);
    expect_scene_start(visits[1], 4);
    expect_straight(visits[2], starts[10] + 700'000'000);
    expect_scene_start(visits[3], 2);
    EXPECT_FALSE(visits[4].landed);
    expect_straight(visits[5], starts[6] + 123'456'789);
}

// Without a fixed seed the generators are seeded from the time of day, which
// a run sent back reads as it read it the first time.
TEST(Seek, AnUnseededRunGoesBackToWhatItDrewBefore) {
    MachineOptions options = testing::TestMachine::default_options();
    options.seed.reset();
    testing::TestMachine tm(options);
    const std::vector<SeekTarget> targets = {{3, 300'000'000}, {11, 1'000'000'000}, {3, 300'000'000},
                                             {11, 1'000'000'000}};
    SeekTour tour(tm.machine, targets);
    tm.machine.backends = {&tour};
    run_on_machine(tm.machine, demo_program);
    ASSERT_EQ(tour.visits.size(), 4u);
    EXPECT_FALSE(tour.visits[0].events.empty());
    EXPECT_EQ(tour.visits[2].events, tour.visits[0].events);
    EXPECT_EQ(tour.visits[3].events, tour.visits[1].events);
}

// At the native pace virtual time follows the host's clock: only a scene's
// start can be sought, and the run lands on it.
TEST(Seek, TheNativePaceSeeksScenesOnly) {
    EXPECT_TRUE(can_seek(Pace::native, {5, 0}));
    EXPECT_FALSE(can_seek(Pace::native, {5, 1}));
    EXPECT_FALSE(can_seek(Pace::native, {0, 1'000'000'000}));
    EXPECT_TRUE(can_seek(Pace::period, {0, 1'000'000'000}));
    EXPECT_FALSE(can_seek(Pace::period, {-1, 0}));
    EXPECT_FALSE(can_seek(Pace::period, {3, -1}));

    MachineOptions options = testing::TestMachine::default_options();
    options.pace = Pace::native;
    testing::TestMachine tm(options);
    EXPECT_FALSE(request_seek(tm.machine, {0, 5}));
    SeekTour tour(tm.machine, {{9, 0}, {3, 0}});
    tm.machine.backends = {&tour};
    run_on_machine(tm.machine, demo_program);
    ASSERT_EQ(tour.visits.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& v = tour.visits[static_cast<std::size_t>(i)];
        const int scene = i == 0 ? 9 : 3;
        ASSERT_TRUE(v.landed);
        EXPECT_EQ(v.landing.scene, scene);
        EXPECT_EQ(v.landing.scene_name, demo_scenes[static_cast<std::size_t>(scene - 1)].name);
        ASSERT_FALSE(v.events.empty());
        EXPECT_EQ(v.events.front().kind, 't');
        EXPECT_EQ(v.events.front().number, scene);
    }
}

}  // namespace
}  // namespace treize

// The seek's named steps, one table of sequences with the state after each
// step, and seeks through a small program of three scenes on a machine: what
// the back ends see after a landing is what a straight run shows from there,
// each sample naming the scene it belongs to.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/seek.h"

namespace treize {
namespace {

const char* name_of(SeekStep step) {
    switch (step) {
    case SeekStep::idle:
        return "idle";
    case SeekStep::asked:
        return "asked";
    case SeekStep::to_scene_start:
        return "to_scene_start";
    case SeekStep::to_time:
        return "to_time";
    }
    return "?";
}

// One step of a sequence and the state it leaves.
struct StepCase {
    enum Kind { ask, act, pass, land } kind;
    SeekTarget target{};   // ask
    int scene = 0;         // act: the scene in progress; pass: the scene whose start is passed
    std::int64_t now = 0;  // act, pass
    bool ended = false;    // act
    SeekStep after = SeekStep::idle;
    std::optional<std::size_t> back{};  // act: the place in `kept` of the checkpoint the run goes back to
    std::int64_t until = 0;     // to_time: the time it runs unseen up to; land: the time it landed at
};

struct Sequence {
    const char* what;
    std::vector<CheckpointTime> kept;
    std::vector<StepCase> steps;
};

StepCase ask_for(SeekTarget target) { return {StepCase::ask, target, 0, 0, false, SeekStep::asked}; }
StepCase act_in(int scene, std::int64_t now, SeekStep after, std::optional<std::size_t> back, std::int64_t until = 0,
                bool ended = false) {
    return {StepCase::act, {}, scene, now, ended, after, back, until};
}
StepCase pass_start_of(int scene, std::int64_t now, SeekStep after, std::int64_t until = 0) {
    return {StepCase::pass, {}, scene, now, false, after, std::nullopt, until};
}
StepCase land_at(std::int64_t until) { return {StepCase::land, {}, 0, 0, false, SeekStep::idle, std::nullopt, until}; }

constexpr auto idle = SeekStep::idle;
constexpr auto to_time = SeekStep::to_time;
constexpr auto to_scene_start = SeekStep::to_scene_start;

// Checkpoints at the run's start, at scene 1 (at 100) and scene 2 (at 1000);
// the run has not yet passed scene 3's start.
const std::vector<CheckpointTime> three = {{0, 0}, {1, 100}, {2, 1000}};

// Scene 1 also has checkpoints at re-entry points inside it, at 400 and 700.
const std::vector<CheckpointTime> within = {{0, 0}, {1, 100}, {1, 400, true}, {1, 700, true}, {2, 1000}};

// clang-format off
const std::vector<Sequence> sequences = {
    {"ahead in the scene in progress: on from here, unseen up to the time, then landed", three,
     {ask_for({0, 1500}), act_in(2, 1200, to_time, std::nullopt, 1500), land_at(1500)}},
    {"behind: back to the last checkpoint before the time", three,
     {ask_for({0, 500}), act_in(2, 1200, to_time, 1, 500), land_at(500)}},
    {"a scene and an offset add up to a time", three,
     {ask_for({1, 300}), act_in(2, 1200, to_time, 1, 400)}},
    {"a scene's start goes back to its own checkpoint, even from inside that scene", three,
     {ask_for({2, 0}), act_in(2, 1200, to_time, 2, 1000)}},
    {"the time of a checkpoint as a time: the scene before ends there first", three,
     {ask_for({0, 1000}), act_in(2, 1200, to_time, 1, 1000)}},
    {"the time of a checkpoint from the scene before: on from here", three,
     {ask_for({0, 1000}), act_in(1, 500, to_time, std::nullopt, 1000)}},
    {"the time the run stands at: back, since what happens there has been handed on", three,
     {ask_for({0, 1200}), act_in(2, 1200, to_time, 2, 1200)}},
    {"past the latest checkpoint, asked in an earlier scene: from that checkpoint", three,
     {ask_for({0, 5000}), act_in(1, 200, to_time, 2, 5000)}},
    {"a scene no run has passed, ahead: on to its start, then on by the offset", three,
     {ask_for({3, 250}), act_in(2, 1200, to_scene_start, std::nullopt),
      pass_start_of(2, 1300, to_scene_start), pass_start_of(3, 2000, to_time, 2250), land_at(2250)}},
    {"a scene no run has passed, asked in an earlier scene: from the latest checkpoint", three,
     {ask_for({3, 0}), act_in(1, 200, to_scene_start, 2), pass_start_of(3, 2000, to_time, 2000)}},
    {"a passed scene of a program that keeps no checkpoints: from the run's start", {{0, 0}},
     {ask_for({1, 50}), act_in(2, 1200, to_scene_start, 0), pass_start_of(1, 100, to_time, 150)}},
    {"asked after the run ended: always back", three,
     {ask_for({0, 1500}), act_in(2, 1200, to_time, 2, 1500, true),
      ask_for({3, 0}), act_in(2, 1200, to_scene_start, 2, 0, true)}},
    {"a target asked while one runs replaces it", three,
     {ask_for({0, 1500}), act_in(2, 1200, to_time, std::nullopt, 1500),
      ask_for({0, 500}), act_in(2, 1300, to_time, 1, 500), land_at(500)}},
    {"inside a scene: back to the re-entry checkpoint before the time", within,
     {ask_for({0, 500}), act_in(2, 1200, to_time, 2, 500), land_at(500)}},
    {"a re-entry checkpoint at the very time sought: the one before it", within,
     {ask_for({0, 700}), act_in(2, 1200, to_time, 2, 700)}},
    {"a scene and an offset past a re-entry checkpoint: from it", within,
     {ask_for({1, 650}), act_in(2, 1200, to_time, 3, 750)}},
    {"a scene's start is its own checkpoint, not the re-entry ones in it", within,
     {ask_for({1, 0}), act_in(2, 1200, to_time, 1, 100)}},
    {"a re-entry checkpoint ahead in the scene in progress: forward to it", within,
     {ask_for({0, 800}), act_in(1, 200, to_time, 3, 800)}},
    {"a re-entry checkpoint behind the run in the scene in progress: on from here", within,
     {ask_for({0, 800}), act_in(1, 750, to_time, std::nullopt, 800)}},
    {"a scene no run has passed, asked inside the latest: on from here", within,
     {ask_for({3, 0}), act_in(2, 1200, to_scene_start, std::nullopt)}},
    {"acting with nothing asked changes nothing", three,
     {act_in(2, 1200, idle, std::nullopt),
      ask_for({0, 1500}), act_in(2, 1200, to_time, std::nullopt, 1500),
      act_in(2, 1300, to_time, std::nullopt, 1500)}},
};
// clang-format on

TEST(SeekSteps, EachStepLeavesTheStateItNames) {
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        Seek seek;
        for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
            const StepCase& s = sequence.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            switch (s.kind) {
            case StepCase::ask:
                seek.ask(s.target);
                EXPECT_EQ(seek.target().scene, s.target.scene);
                EXPECT_EQ(seek.target().offset_ns, s.target.offset_ns);
                break;
            case StepCase::act:
                EXPECT_EQ(seek.act(sequence.kept, s.scene, s.now, s.ended), s.back);
                break;
            case StepCase::pass:
                seek.pass_scene_start(s.scene, s.now);
                break;
            case StepCase::land:
                ASSERT_TRUE(seek.reached(s.until));
                EXPECT_EQ(seek.land(), s.until);
                break;
            }
            ASSERT_STREQ(name_of(seek.step()), name_of(s.after));
            // Only an idle run is seen, and only a time reached lands.
            EXPECT_EQ(seek.seen(), s.after == idle);
            if (s.after == to_time) {
                EXPECT_EQ(seek.until_ns(), s.until);
                EXPECT_FALSE(seek.reached(s.until - 1));
                EXPECT_TRUE(seek.reached(s.until));
            } else {
                EXPECT_FALSE(seek.reached(1'000'000));
            }
        }
    }
}

// A program of three scenes of 300 ms each, starting at 0, 300 and 600 ms:
// each presents three Frames 100 ms apart, numbered by a count that the
// program keeps outside the machine; the first writes a message.
int frames_presented = 0;

std::int32_t run_scenes_from(int first) {
    static constexpr std::string_view names[] = {"", "first", "second", "third"};
    for (int scene = first; scene <= 3; ++scene) {
        mark_scene_start(scene, names[scene]);
        report_scene_begin(scene, names[scene]);
        if (scene == 1) write_console("one\n");
        for (int i = 0; i < 3; ++i) {
            advance_clock(100'000'000);
            Frame frame{};
            frame[0] = static_cast<std::uint8_t>(++frames_presented);
            report_present(frame);
        }
        report_scene_end(scene, names[scene]);
    }
    return 0;
}

std::int32_t start_scenes() {
    frames_presented = 0;
    return run_scenes_from(1);
}

std::any save_count() { return frames_presented; }
void restore_count(const std::any& state) { frames_presented = std::any_cast<int>(state); }

const Program three_scenes{start_scenes, run_scenes_from, save_count, restore_count};

// What a back end was handed, as one line each.
struct Log : Backend {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    void on_refresh(const MonitorSample& s) override {
        add("refresh " + std::to_string(s.refresh) + " of " + std::to_string(s.scene) + " " +
            std::string(s.scene_name));
    }
    void on_present(const Frame& f) override { add("present " + std::to_string(f[0])); }
    void on_message(std::string_view text) override { add("message " + std::string(text)); }
    void on_scene_begin(int index, std::string_view, std::int64_t time_ns) override {
        add("begin " + std::to_string(index) + " at " + std::to_string(time_ns));
    }
    void on_scene_end(const SceneReport& r, const VgaState&) override {
        add("end " + std::to_string(r.index) + " with " + std::to_string(r.presents));
    }
    void on_seek(const SeekLanding& l) override {
        add("seek " + std::to_string(l.time_ns) + " refresh " + std::to_string(l.refresh) + " of " +
            std::to_string(l.scene) + " " + std::string(l.scene_name));
    }
    void on_run_end(std::int64_t time_ns, int status) override {
        add("run end " + std::to_string(time_ns) + " " + std::to_string(status));
    }
};

// The lines of a straight run that follow `first` (the line a landing is followed by).
std::vector<std::string> straight_from(const std::string& first) {
    Machine m;
    Log log;
    m.backends = {&log};
    run_on_machine(m, three_scenes);
    const auto at = std::find(log.lines.begin(), log.lines.end(), first);
    EXPECT_NE(at, log.lines.end()) << first;
    return {at, log.lines.end()};
}

// Each sample names the scene in progress from the moment its start is
// marked, whether or not the program reports the scene's beginning.
TEST(MonitorSamples, CarryTheSceneInProgress) {
    Machine m;
    Log log;
    m.backends = {&log};
    run_on_machine(m, [] {
        advance_clock(20'000'000);
        mark_scene_start(1, "first");
        advance_clock(10'000'000);
        return 0;
    });
    const std::vector<std::string> expected = {"refresh 0 of 0 ", "refresh 1 of 0 ", "refresh 2 of 1 first",
                                               "run end 30000000 0"};
    EXPECT_EQ(log.lines, expected);
}

// Asks for its targets in turn: the first before the run, each next one at
// the run's end.
struct Tour : Log {
    Machine& m;
    std::vector<SeekTarget> targets;
    std::size_t next = 0;
    Tour(Machine& machine, std::vector<SeekTarget> t) : m(machine), targets(std::move(t)) { go_on(); }
    void go_on() {
        if (next < targets.size()) request_seek(m, targets[next++]);
    }
    void on_run_end(std::int64_t time_ns, int status) override {
        Log::on_run_end(time_ns, status);
        go_on();
    }
};

TEST(SeekRun, ALandingIsFollowedByWhatAStraightRunShowsFromThere) {
    const std::int64_t ms = 1'000'000;
    const struct {
        const char* what;
        std::vector<SeekTarget> targets;
        std::vector<std::string> before;  // what comes ahead of the landing
        std::string landing;
        std::string first;  // what follows it, and the rest of a straight run from there
    } cases[] = {
        {"a time in the second scene, from the run's start",
         {{0, 450 * ms}},
         {"message one\n"},
         "seek 450000000 refresh 32 of 2 second",
         "refresh 32 of 2 second"},
        {"a scene's start: its own beginning follows",
         {{3, 0}},
         {"message one\n"},
         "seek 600000000 refresh 43 of 3 third",
         "begin 3 at 600000000"},
        {"a scene and an offset, the scene's start not passed yet",
         {{3, 150 * ms}},
         {"message one\n"},
         "seek 750000000 refresh 53 of 3 third",
         "refresh 53 of 3 third"},
        {"past the end, then back from there into the first scene",
         {{0, 2000 * ms}, {1, 250 * ms}},
         {"message one\n", "run end 900000000 0", "message one\n"},
         "seek 250000000 refresh 18 of 1 first",
         "refresh 18 of 1 first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        Tour tour(m, c.targets);
        m.backends = {&tour};
        EXPECT_EQ(run_on_machine(m, three_scenes), 0);
        std::vector<std::string> expected = c.before;
        expected.push_back(c.landing);
        for (const std::string& line : straight_from(c.first)) expected.push_back(line);
        EXPECT_EQ(tour.lines, expected);
        EXPECT_EQ(m.seek.step(), SeekStep::idle);
    }
}

// A back end may send the run elsewhere at a landing: the next landing is the
// one that counts, and nothing between the two is seen.
TEST(SeekRun, ASeekAskedAtALandingLandsInstead) {
    struct Again : Log {
        Machine& m;
        explicit Again(Machine& machine) : m(machine) {}
        void on_seek(const SeekLanding& l) override {
            Log::on_seek(l);
            if (l.scene == 3) request_seek(m, {1, 0});
        }
    };
    Machine m;
    Again again(m);
    m.backends = {&again};
    request_seek(m, {3, 100'000'000});
    run_on_machine(m, three_scenes);
    std::vector<std::string> expected = {"message one\n", "seek 700000000 refresh 50 of 3 third",
                                         "seek 0 refresh 0 of 1 first"};
    for (const std::string& line : straight_from("begin 1 at 0")) expected.push_back(line);
    EXPECT_EQ(again.lines, expected);
}

}  // namespace
}  // namespace treize

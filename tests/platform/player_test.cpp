// The player from a table: each row a run of commands, samples and host
// times, and what the player answered at each, with no window, page or machine.
#include "platform/player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace treize {
namespace {

using namespace std::chrono_literals;
using Clock = Player::Clock;

// Host times in the table are milliseconds after this mark.
const Clock::time_point mark = Clock::time_point{} + 1h;

// Turns fractional milliseconds into the clock's own ticks. The cast is needed because a
// floating-point duration doesn't convert implicitly to an integer one; it drops whatever is finer
// than a tick. milliseconds() goes the other way for the log.
Clock::time_point host_ms(double ms) {
    return mark + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// One thing that happens to the player; those that answer add a line to the row's log.
struct Step {
    // Each kind has one case in play_through. command, decide, answer, wait_for, speed and
    // commands each add a log line; take, shown, landed, ended and start_clock add none, so a
    // row's expected list is shorter than its steps. kind has no default, so each helper below
    // must set it. Designated initializers have to follow the order of these fields, which is why
    // ms comes before time_ns.
    enum Kind { command, take, decide, shown, answer, landed, ended, start_clock, wait_for, speed, commands } kind;
    // Read for Step::command alone; the other kinds leave it at its default.
    PlayerCommand player_command{};
    std::int64_t refresh = 0;  // take, landed
    double ms = 0;             // decide, shown, start_clock, wait_for: the host's time
    // False means the sample in hand shows nothing new. With window options it still waits for its
    // time and then answers "unchanged"; with page options it answers that at once.
    bool changed = true;       // decide
    bool taken = true;         // answer: the machine took the last seek asked
    std::int64_t time_ns = 0;  // start_clock, wait_for: virtual time
};

// The command helpers below go through here, so a row's command reaches Player::command exactly as
// built.
Step run(PlayerCommand c) { return {.kind = Step::command, .player_command = c}; }
Step play() { return run({PlayerCommandKind::play}); }
Step pause() { return run({PlayerCommandKind::pause}); }
Step toggle() { return run({PlayerCommandKind::toggle}); }
Step step_on(std::int64_t n) { return run({.kind = PlayerCommandKind::step_forward, .count = n}); }
// Counts back from the sample in hand, not from a target already asked: with sample 9000, steps
// back of 1 and then 20 ask for 8999 and 8980. The result stops at the first refresh, so 5 back
// from sample 3 asks for 0.
Step step_back(std::int64_t n) { return run({.kind = PlayerCommandKind::step_back, .count = n}); }
// A target is a scene and an offset in nanoseconds from its start. Nothing is checked here, so a
// row can ask for scene -1 and see it refused.
Step seek(SeekTarget target) { return run({.kind = PlayerCommandKind::seek, .target = target}); }
// Passes the value on unchecked: after set_speed(2), a set_speed(0) leaves the speed at 2.00.
Step set_speed(double speed) { return run({.kind = PlayerCommandKind::set_speed, .speed = speed}); }
// The start is a scene and offset, but until_ns is on the scale of the samples' virtual times. An
// until_ns of 0 ends the loop.
Step loop(SeekTarget from, std::int64_t until_ns) {
    return run({.kind = PlayerCommandKind::loop, .target = from, .until_ns = until_ns});
}
// A loop from refresh `from` until refresh `to` (0: none).
Step loop_refreshes(std::int64_t from, std::int64_t to) {
    // Refresh 0 has the time 0, so passing 0 for `to` gives the end that means no loop.
    return run({.kind = PlayerCommandKind::loop, .target = {0, refresh_time_ns(from)}, .until_ns = refresh_time_ns(to)});
}
Step faster() { return run({PlayerCommandKind::speed_up}); }
Step slower() { return run({PlayerCommandKind::speed_down}); }
// Sample `refresh` in hand, at its virtual time.
Step sample(std::int64_t refresh) { return {.kind = Step::take, .refresh = refresh}; }
// What to do with the sample in hand at `ms`.
Step at(double ms, bool changed = true) { return {.kind = Step::decide, .ms = ms, .changed = changed}; }
// Tells the player when a picture reached the screen, which sets how long the screen has been
// still. After shown(0), sample 2, due at 28.536, is dropped at 49.9, but sample 3, due at 42.804,
// shows late at 60 because 50 ms have passed.
Step shown(double ms) { return {.kind = Step::shown, .ms = ms}; }
// Answers the last seek asked, so it belongs after a step that logged one; otherwise the answer
// goes with an empty target.
Step machine_says(bool taken) { return {.kind = Step::answer, .taken = taken}; }
// Ends a seek on its way. Until then samples are skipped and takes_commands() logs "waits for the
// landing".
Step lands(std::int64_t refresh) { return {.kind = Step::landed, .refresh = refresh}; }
Step run_ends() { return {.kind = Step::ended}; }
// Only the first of these sets the clock. With refresh 70 at 0 ms and refresh 80 at 100 ms, sample
// 71 is still due at 14.268.
Step scene_at(std::int64_t time_ns, double ms) { return {.kind = Step::start_clock, .ms = ms, .time_ns = time_ns}; }
// Asks for a wait with no sample in hand. The answer is "-" before the clock has started, while
// paused and while a seek is on its way.
Step wait_for(std::int64_t time_ns, double ms) { return {.kind = Step::wait_for, .ms = ms, .time_ns = time_ns}; }
Step speed_is() { return {.kind = Step::speed}; }
Step takes_commands() { return {.kind = Step::commands}; }

// Three decimals keep the expected texts short and hide differences finer than about a
// microsecond, such as those from rounding to clock ticks.
std::string milliseconds(Clock::time_point t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double, std::milli>(t - mark).count());
    return text;
}

std::string seek_text(SeekTarget target) {
    return "seek " + std::to_string(target.scene) + "+" + std::to_string(target.offset_ns);
}

// Reads only the fields that go with the verdict: until for a wait, at_once and late for a show,
// target for a seek, message for a refusal. A wrong value in another field goes unnoticed by the
// table.
std::string text_of(const PlayerDecision& d) {
    switch (d.verdict) {
    case PlayerVerdict::none:
        return "-";
    case PlayerVerdict::wait_until:
        return "wait " + milliseconds(d.until);
    case PlayerVerdict::show:
        // The first literal is made a std::string so that + joins text; adding two character
        // pointers wouldn't compile.
        return std::string("show") + (d.at_once ? " at once" : "") + (d.late ? " late" : "");
    case PlayerVerdict::drop:
        return "drop";
    case PlayerVerdict::unchanged:
        return "unchanged";
    case PlayerVerdict::skip:
        return "skip";
    case PlayerVerdict::stay_paused:
        return "paused";
    case PlayerVerdict::seek:
        return seek_text(d.target);
    case PlayerVerdict::refused:
        return "refused: " + d.message;
    }
    // Reached only by a verdict without a case above. No row expects "?", so such an answer fails
    // its row.
    return "?";
}

// Gives each row a new player, so no state passes between rows. Steps run strictly in order, and
// host time is whatever a step says; nothing sleeps or reads a real clock.
std::vector<std::string> play_through(const PlayerOptions& options, const std::vector<Step>& steps) {
    Player player(options);
    std::vector<std::string> log;
    // The target of the last seek the player asked for. This function stands in for the machine,
    // which must answer with that same target.
    SeekTarget asked{};
    for (const Step& s : steps) {
        switch (s.kind) {
        case Step::command: {
            const PlayerDecision d = player.command(s.player_command);
            // Takes the target from the decision, not from the command, since the player may move
            // it: a seek to 5 s asks for 4993843098 ns, the refresh shown at that time.
            if (d.verdict == PlayerVerdict::seek) asked = d.target;
            log.push_back(text_of(d));
            break;
        }
        case Step::take:
            // The time is worked out from the refresh number, so the two always agree.
            player.take({s.refresh, refresh_time_ns(s.refresh)});
            break;
        case Step::decide: {
            const PlayerDecision d = player.decide(s.changed, host_ms(s.ms));
            // A decision can seek too: a sample at or past a loop's end asks for the loop's start.
            if (d.verdict == PlayerVerdict::seek) asked = d.target;
            log.push_back(text_of(d));
            break;
        }
        case Step::shown:
            player.shown(host_ms(s.ms));
            break;
        case Step::answer:
            // A seek taken logs "-". A refusal's text depends on the target: a nonzero offset
            // gives the native pace message, scene -1 the one about no such scene.
            log.push_back(text_of(player.seek_answer(asked, s.taken)));
            break;
        case Step::landed:
            // The landing takes the time first and the refresh second, the reverse of the sample
            // above.
            player.landed({refresh_time_ns(s.refresh), s.refresh, 0, {}});
            break;
        case Step::ended:
            player.run_ended();
            break;
        case Step::start_clock:
            player.start_clock(s.time_ns, host_ms(s.ms));
            break;
        case Step::wait_for:
            log.push_back(text_of(player.wait_for(s.time_ns, host_ms(s.ms))));
            break;
        case Step::speed:
            // std::to_string writes six decimals, so 1.25 becomes "1.250000" and is cut to "1.25".
            // The cut gives two decimals only for speeds below 10.
            log.push_back("speed " + std::to_string(player.speed()).substr(0, 4));
            break;
        case Step::commands:
            log.push_back(player.takes_commands() ? "takes commands" : "waits for the landing");
            break;
        }
    }
    return log;
}

const PlayerOptions window{};
// With a shortest wait of 1 ms, sample 1, due at 14.268, still waits at 13.0 (1.268 left) but
// shows at 13.5 (0.768 left).
const PlayerOptions page{.unchanged_samples_wait = false, .shortest_wait = 1ms};

// Refresh k of the monitor is due k * 14.268 ms after refresh 0 at speed 1.
TEST(Player, AnswersCommandsAndSamplesAsTheTableSays) {
    // Expected when a seek into the middle of a scene isn't taken.
    const std::string native = "refused: at the native pace the demo goes to a scene's start only";
    // clang-format off
    const struct {
        const char* what;
        PlayerOptions options;
        // A start of the clock ties the sample in hand to the host's time, and later ones are due
        // from there. At speed 2, sample 1 shown at 2 ms makes sample 2 due at 2 + 14.268 / 2 =
        // 9.134. After a pause, sample 1 let go at 2000 makes sample 2 due at 2014.268. A loop's
        // end is tested before the due time: with the loop from 100 to 201, sample 201 seeks at
        // 1441, just before it is due at 1441.080.
        std::vector<Step> steps;
        // One text for each step that answers, in step order.
        std::vector<std::string> expected;
    } rows[] = {
        {"the first sample starts the clock and shows at once; the next waits for its time",
         window,
         {sample(0), at(0), shown(0), sample(1), at(1), at(14.3)},
         {"show at once", "wait 14.268", "show"}},
        {"in the window a sample that shows nothing new still waits for its time",
         window,
         {sample(0), at(0), sample(1), at(1, false), at(14.3, false)},
         {"show at once", "wait 14.268", "unchanged"}},
        {"on the page it goes at once",
         page,
         {sample(0), at(0), sample(1), at(1, false)},
         {"show at once", "unchanged"}},
        {"on the page a wait under a millisecond is none",
         page,
         {sample(0), at(0), sample(1), at(13.0), at(13.5)},
         {"show at once", "wait 14.268", "show"}},
        {"behind the host a stale sample is dropped, unless the screen has been still 50 ms",
         window,
         {sample(0), at(0), shown(0), sample(1), at(30), sample(2), at(49.9), sample(3), at(60), shown(60), sample(5),
          at(90), sample(7), at(100)},
         {"show at once", "drop", "drop", "show late", "drop", "show"}},
        {"a pause holds the sample in hand; play goes on from it, the time paused lost to nobody",
         window,
         {sample(0), at(0), sample(1), at(5), pause(), at(6), at(1006, false), play(), at(2000, false), sample(2),
          at(2001)},
         {"show at once", "wait 14.268", "-", "paused", "paused", "-", "unchanged", "wait 2014.268"}},
        {"toggle pauses and plays; after play a changed sample shows at once",
         window,
         {sample(0), at(0), toggle(), at(1), toggle(), at(500)},
         {"show at once", "-", "paused", "-", "show at once"}},
        {"a step while paused lets the sample go and stops at the next; three steps pass two unseen",
         window,
         {pause(), sample(5), at(0), step_on(1), at(1), sample(6), at(2), step_on(3), at(3), sample(7), at(4),
          sample(8), at(5), sample(9), at(6)},
         {"-", "paused", "-", "skip", "paused", "-", "skip", "skip", "skip", "paused"}},
        {"a step while playing does nothing",
         window,
         {sample(0), at(0), sample(1), step_on(1), at(1)},
         {"show at once", "-", "wait 14.268"}},
        {"a step back while paused seeks the refresh before, not before the first; none while playing",
         window,
         {sample(9000), at(0), step_back(1), pause(), step_back(1), step_back(20), sample(3), step_back(5), sample(0),
          step_back(1)},
         {"show at once", "-", "-", seek_text({0, refresh_time_ns(8999)}), seek_text({0, refresh_time_ns(8980)}),
          seek_text({0, 0}), "-"}},
        {"a seek taken: samples skipped and commands held until it lands; its first sample shows at once",
         window,
         {sample(0), at(0), seek({3, 0}), machine_says(true), takes_commands(), at(1), sample(1), at(2), lands(500),
          takes_commands(), sample(500), at(1000), sample(501), at(1001)},
         {"show at once", "seek 3+0", "-", "waits for the landing", "skip", "skip", "takes commands", "show at once",
          "wait 1014.268"}},
        {"a seek refused: one line that says why, and commands go on; a time goes to the refresh shown at it",
         window,
         {sample(0), seek({0, 5'000'000'000}), machine_says(false), seek({-1, 0}), machine_says(false),
          takes_commands()},
         {"seek 0+4993843098", native, "seek -1+0", "refused: there is no such scene", "takes commands"}},
        {"paused, a seek lands paused on its first sample",
         window,
         {sample(0), at(0), pause(), seek({7, 0}), machine_says(true), lands(4000), sample(4000), at(10)},
         {"show at once", "-", "seek 7+0", "-", "paused"}},
        {"the end of a run ends a seek on its way",
         window,
         {seek({12, 0}), machine_says(true), run_ends(), takes_commands()},
         {"seek 12+0", "-", "takes commands"}},
        {"a loop: the sample at its end seeks its start, whose first sample shows at once",
         window,
         {sample(0), at(0), loop({0, refresh_time_ns(10)}, refresh_time_ns(20)), sample(19), at(300), sample(20),
          at(301), machine_says(true), sample(21), at(302), lands(10), sample(10), at(303), sample(20), at(304)},
         {"show at once", "-", "show late", seek_text({0, refresh_time_ns(10)}), "-", "skip", "show at once",
          seek_text({0, refresh_time_ns(10)})}},
        {"a loop lets a paused sample past its end be, and ends with an end of 0",
         window,
         {sample(0), at(0), loop({3, 0}, refresh_time_ns(5)), pause(), sample(5), at(1), play(), loop({}, 0),
          sample(6), at(100)},
         {"show at once", "-", "-", "paused", "-", "-", "show at once"}},
        {"a new speed starts the clock again at the sample in hand",
         window,
         {sample(0), at(0), sample(1), at(1), set_speed(2), at(2), sample(2), at(3), set_speed(0), speed_is()},
         {"show at once", "wait 14.268", "-", "show at once", "wait 9.134", "-", "speed 2.00"}},
        {"faster and slower go through the menu's speeds, and stop at its ends",
         {.speed = 1.1},
         {faster(), speed_is(), slower(), slower(), speed_is(), set_speed(4), faster(), speed_is(), set_speed(0.25),
          slower(), speed_is()},
         {"-", "speed 1.25", "-", "-", "speed 0.75", "-", "-", "speed 4.00", "-", "-", "speed 0.25"}},
        {"the first scene starts the clock, a later one leaves it",
         window,
         {wait_for(refresh_time_ns(70), 0), scene_at(refresh_time_ns(70), 0), scene_at(refresh_time_ns(80), 100),
          sample(71), at(1), wait_for(refresh_time_ns(72), 2)},
         {"-", "wait 14.268", "wait 28.536"}},
        {"a loop: the sample before its end shows, the one at it seeks its start unseen, and it plays on from there",
         window,
         {loop_refreshes(100, 201), sample(100), at(0), shown(0), sample(200), at(1427), shown(1427), sample(201), at(1441),
          machine_says(true), at(1442), lands(100), sample(100), at(1500)},
         {"-", "show at once", "show", seek_text({0, refresh_time_ns(100)}), "-", "skip", "show at once"}},
        {"paused past a loop's end stays paused; a loop without an end is none",
         window,
         {loop_refreshes(0, 10), sample(20), at(0), pause(), at(1), loop_refreshes(0, 0), play(), at(2)},
         {"-", seek_text({0, 0}), "-", "paused", "-", "-", "show at once"}},
        {"outside a sample nothing waits while paused or seeking",
         window,
         {scene_at(0, 0), wait_for(refresh_time_ns(1), 0), pause(), wait_for(refresh_time_ns(1), 0), play(),
          seek({2, 0}), machine_says(true), wait_for(refresh_time_ns(1), 0)},
         {"wait 14.268", "-", "-", "-", "seek 2+0", "-", "-"}},
    };
    // clang-format on
    for (const auto& row : rows) {
        // Names the row in a failure, which would otherwise point at the same line for all of
        // them.
        SCOPED_TRACE(row.what);
        // Compares whole logs, so a missing or extra answer fails as well as a wrong one. EXPECT
        // lets the remaining rows run.
        EXPECT_EQ(play_through(row.options, row.steps), row.expected);
    }
}

}  // namespace
}  // namespace treize

// The player between the monitor and a screen: pause, step, seek and speed
// taken as commands, and for each monitor sample what to do with it, by one
// rule for the window and the web page. It never sleeps, draws or reaches the
// machine: the host's time is handed in, and its decisions say when to wait,
// what to show and which seek to ask for. A loop between two moments is one
// more command and one more rule in decide(): a sample at or past the loop's
// end answered with a seek to its start.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "machine/machine.h"
#include "platform/pacer.h"

namespace treize {

enum class PlayerCommandKind {
    play,
    pause,
    toggle,        // pause when playing, play when paused
    step_forward,  // `count` refreshes on, while paused
    step_back,     // `count` refreshes back, while paused: a seek
    seek,          // to `target`
    set_speed,     // to `speed`
    speed_up,      // the next of player_speeds above the speed in force
    speed_down,    // the next below
    loop,          // from `target` until `until_ns`, again and again; none when until_ns is 0
};

struct PlayerCommand {
    PlayerCommandKind kind = PlayerCommandKind::play;
    std::int64_t count = 1;
    SeekTarget target{};
    double speed = 1.0;
    std::int64_t until_ns = 0;  // loop: the virtual time that goes back to `target`
};

// A monitor sample as the player sees it.
struct PlayerSample {
    std::int64_t refresh = 0;
    std::int64_t time_ns = 0;
};

enum class PlayerVerdict {
    none,         // nothing to do
    wait_until,   // sleep until `until`, taking commands meanwhile, then ask again
    show,         // put the sample on screen, then say shown()
    drop,         // stale: its successor is due already and the screen changed lately
    unchanged,    // it shows nothing new: let it go as it is
    skip,         // moot: a seek is on its way, or a step goes over it unseen
    stay_paused,  // show it if it changed, wait for a command, then ask again
    seek,         // ask the machine for a seek to `target`, then say seek_answer()
    refused,      // say `message`: the seek cannot be made
};

struct PlayerDecision {
    PlayerVerdict verdict = PlayerVerdict::none;
    Pacer::Clock::time_point until{};     // wait_until
    Pacer::Clock::time_point next_due{};  // show: when the sample after it is due
    // show: the clock starts again at this sample (the run's first, a seek's
    // landing, play after a pause, a new speed), which goes on screen now.
    bool at_once = false;
    // show: its successor is due already, but the screen has been still for
    // longest_blank, so this one goes on screen, stale or not.
    bool late = false;
    SeekTarget target{};  // seek
    std::string message{};  // refused
};

// The speeds that speed_up and speed_down go through, the page's menu.
inline constexpr std::array<double, 9> player_speeds = {0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4};

struct PlayerOptions {
    double speed = 1.0;  // virtual time runs this many times faster than the host's
    // Whether a sample that shows nothing new waits for its time (the window,
    // which hears its events in those waits) or goes at once (the page, whose
    // scene boundaries and messages wait instead).
    bool unchanged_samples_wait = true;
    // A wait shorter than this is none (the browser's timers fire in whole
    // milliseconds).
    Pacer::Clock::duration shortest_wait{};
};

class Player {
public:
    using Clock = Pacer::Clock;

    // A host too slow to keep up still shows a picture this often, stale or not.
    static constexpr auto longest_blank = std::chrono::milliseconds(50);

    explicit Player(const PlayerOptions& options);

    // Takes a command. Commands that come while a seek is on its way are to
    // wait for its landing (takes_commands()), so each acts on what the one
    // before it left on screen.
    PlayerDecision command(const PlayerCommand& command);
    bool takes_commands() const { return !seeking_; }
    // The machine's answer to a seek decision: refused, the one line that says
    // why; taken, the samples until it lands are skipped.
    PlayerDecision seek_answer(SeekTarget target, bool taken);
    // A seek to `target` asked of the machine before the run, not by a command.
    void seek_asked(SeekTarget target) {
        seeking_ = true;
        sought_ = target;
    }
    // A seek landed; its first sample, `landing.refresh`, comes next, and the
    // clock goes on from it. Or, when the moment sought is shown by the refresh
    // before (a scene and an offset inside a refresh), a seek to that one.
    PlayerDecision landed(const SeekLanding& landing);
    // The run ended: no seek is on its way any more, no step goes on.
    void run_ended();

    // A new sample in hand.
    void take(const PlayerSample& sample);
    // What to do with the sample in hand at `now`; `changed`: it differs from
    // what the screen shows. Asked again after each wait, until it is shown or
    // let go.
    PlayerDecision decide(bool changed, Clock::time_point now);
    // The sample in hand went on screen at `now`.
    void shown(Clock::time_point now) { last_shown_ = now; }

    // The first scene seen starts the clock, so a run that begins at a later
    // scene starts it at once.
    void start_clock(std::int64_t time_ns, Clock::time_point now);
    // Waits for virtual time `time_ns` outside a sample (a scene's start, a
    // message, the run's end): until it is due, or none while paused, seeking
    // or before the clock has started.
    PlayerDecision wait_for(std::int64_t time_ns, Clock::time_point now) const;

    bool paused() const { return paused_; }
    bool started() const { return pacer_.started(); }
    double speed() const { return speed_; }
    bool looping() const { return loop_until_ns_ > 0; }
    // The refresh of the sample in hand, or of a seek's landing.
    std::int64_t refresh() const { return sample_.refresh; }

private:
    Clock::time_point next_due() const;  // of the sample after the one in hand
    PlayerDecision wait_or_none(Clock::time_point due, Clock::time_point now) const;
    void set_speed(double speed);

    PlayerOptions options_;
    double speed_;
    Pacer pacer_;
    PlayerSample sample_;
    bool paused_ = false;
    bool restart_ = false;       // the clock starts again at the next decision
    bool seeking_ = false;       // a seek is on its way
    std::optional<SeekTarget> sought_;  // the moment it goes to, when the player knows it
    bool passing_over_ = false;  // a step goes over the sample in hand unseen
    std::int64_t steps_ = 0;     // samples to go on while paused
    SeekTarget loop_start_{};
    std::int64_t loop_until_ns_ = 0;  // 0: no loop
    Clock::time_point last_shown_{};
};

// The one line that says why the machine refused a seek to `target`.
std::string seek_refusal(SeekTarget target);

}  // namespace treize

/*
 * Turns commands and monitor samples into decisions, through pause, step, seek and loop state that
 * both sides share. For each sample the caller uses take(), then decide() until the sample is
 * shown or let go, and shown() once it is on screen. A seek decision is followed by seek_answer(),
 * and a seek that was taken by landed() or run_ended(); until then decide() skips what comes.
 * Commands do not touch the clock's marks directly: they set `restart_`, and decide() starts the
 * clock again at the sample in hand.
 */
#include "platform/player.h"

#include <algorithm>

#include "machine/moment.h"

namespace treize {

Player::Player(const PlayerOptions& options) : options_(options), speed_(options.speed), pacer_(options.speed) {}

void Player::set_speed(double speed) {
    speed_ = speed;
    // The new Pacer has no marks yet, so wait_for() waits for nothing until decide() has started
    // it.
    pacer_ = Pacer(speed);
    restart_ = true;
}

PlayerDecision Player::command(const PlayerCommand& command) {
    switch (command.kind) {
    case PlayerCommandKind::play:
        // The clock goes on from where it stopped: the sample in hand is due now.
        if (paused_) restart_ = true;
        paused_ = false;
        steps_ = 0;
        break;
    case PlayerCommandKind::pause:
        paused_ = true;
        steps_ = 0;
        break;
    case PlayerCommandKind::toggle:
        // The parameter hides the method's name, hence the qualified call.
        return Player::command({paused_ ? PlayerCommandKind::play : PlayerCommandKind::pause});
    case PlayerCommandKind::step_forward:
        // One refresh on is the next sample; the samples before the last step's
        // go by unseen.
        if (paused_ && command.count > 0) steps_ = command.count;
        break;
    case PlayerCommandKind::step_back:
        // Going back is a seek; from the first refresh there is nowhere to go.
        if (!paused_ || command.count <= 0 || sample_.refresh <= 0) break;
        // Nothing changes here; the position moves when the seek lands. From refresh 5, a count of
        // 8 goes to 0.
        return {.verdict = PlayerVerdict::seek,
                .target = {0, refresh_time_ns(std::max<std::int64_t>(0, sample_.refresh - command.count))}};
    case PlayerCommandKind::seek:
        return {.verdict = PlayerVerdict::seek, .target = moment_seek(command.target)};
    case PlayerCommandKind::set_speed:
        // Zero, a negative speed and NaN are ignored.
        if (command.speed > 0) set_speed(command.speed);
        break;
    case PlayerCommandKind::speed_up: {
        // Finds the first speed strictly above: 1 and 1.1 both go to 1.25, and 4 stays.
        const auto next = std::upper_bound(player_speeds.begin(), player_speeds.end(), speed_);
        if (next != player_speeds.end()) set_speed(*next);
        break;
    }
    case PlayerCommandKind::loop:
        loop_start_ = command.target;
        loop_until_ns_ = std::max<std::int64_t>(0, command.until_ns);
        break;
    case PlayerCommandKind::speed_down: {
        // Finds the first speed not below, so the one before it is strictly lower: 1.25 and 1.1
        // both go to 1, and 0.25 stays.
        const auto next = std::lower_bound(player_speeds.begin(), player_speeds.end(), speed_);
        if (next != player_speeds.begin()) set_speed(*(next - 1));
        break;
    }
    }
    return {};
}

PlayerDecision Player::seek_answer(SeekTarget target, bool taken) {
    if (!taken) return {.verdict = PlayerVerdict::refused, .message = seek_refusal(target)};
    seeking_ = true;
    sought_ = target;
    steps_ = 0;
    return {};
}

PlayerDecision Player::landed(const SeekLanding& landing) {
    if (const std::optional<SeekTarget> again = sought_ ? moment_seek_again(*sought_, landing) : std::nullopt) {
        // `seeking_` stays true, so samples are still skipped between the two seeks.
        sought_ = again;
        return {.verdict = PlayerVerdict::seek, .target = *again};
    }
    sought_.reset();
    seeking_ = false;
    steps_ = 0;
    passing_over_ = false;
    // Lets a step back count from the landing even before its sample is taken.
    sample_.refresh = landing.refresh;
    restart_ = true;
    return {};
}

void Player::run_ended() {
    seeking_ = false;
    sought_.reset();
    steps_ = 0;
}

void Player::take(const PlayerSample& sample) {
    sample_ = sample;
    // With 3 steps, the first two samples leave 2 and 1 and are passed over; the third leaves 0
    // and is shown.
    passing_over_ = steps_ > 0 && --steps_ > 0;
}

PlayerDecision Player::decide(bool changed, Clock::time_point now) {
    if (seeking_ || passing_over_) return {.verdict = PlayerVerdict::skip};
    // Steps still to go mean that the sample in hand is the one being stepped away from.
    if (paused_) return {.verdict = steps_ > 0 ? PlayerVerdict::skip : PlayerVerdict::stay_paused};
    // Playing a loop, the first sample at its end goes back to its start
    // instead of on screen.
    if (looping() && sample_.time_ns >= loop_until_ns_) return {.verdict = PlayerVerdict::seek, .target = loop_start_};
    if (restart_ || !pacer_.started()) {
        pacer_.start(sample_.time_ns, now);
        restart_ = false;
        if (changed) return {.verdict = PlayerVerdict::show, .next_due = next_due(), .at_once = true};
    }
    if (!changed && !options_.unchanged_samples_wait) return {.verdict = PlayerVerdict::unchanged};
    if (const PlayerDecision wait = wait_or_none(pacer_.due(sample_.time_ns), now); wait.verdict != PlayerVerdict::none)
        return wait;
    if (!changed) return {.verdict = PlayerVerdict::unchanged};
    // Behind the host's clock, a newer sample is due already: this one is
    // stale, unless the screen has been still too long.
    const Clock::time_point successor_due = next_due();
    const bool late = now >= successor_due;
    // Late with the last picture 20 ms ago, the sample is dropped; 60 ms ago, it is shown.
    if (late && now - last_shown_ < longest_blank) return {.verdict = PlayerVerdict::drop};
    return {.verdict = PlayerVerdict::show, .next_due = successor_due, .late = late};
}

Player::Clock::time_point Player::next_due() const { return pacer_.due(refresh_time_ns(sample_.refresh + 1)); }

void Player::start_clock(std::int64_t time_ns, Clock::time_point now) {
    if (!pacer_.started()) pacer_.start(time_ns, now);
}

PlayerDecision Player::wait_for(std::int64_t time_ns, Clock::time_point now) const {
    if (paused_ || seeking_ || !pacer_.started()) return {};
    return wait_or_none(pacer_.due(time_ns), now);
}

PlayerDecision Player::wait_or_none(Clock::time_point due, Clock::time_point now) const {
    // The second test matters when `shortest_wait` is 0: a time that is exactly now needs no wait.
    if (due - now < options_.shortest_wait || now >= due) return {};
    return {.verdict = PlayerVerdict::wait_until, .until = due};
}

std::string seek_refusal(SeekTarget target) {
    if (target.scene < 0) return "there is no such scene";
    return "at the native pace the demo goes to a scene's start only";
}

}  // namespace treize

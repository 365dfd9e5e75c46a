/*
 * Turns SDL key presses into commands, commands into seek targets, and the run's position into
 * titles, display lines and file names. A press goes through key_command; its result, together
 * with the current position, goes through seek_for, which answers nothing for a command that is no
 * seek. The functions keep no state of their own between calls, so a press is judged by its own
 * fields and the constant tables alone.
 */
#include "platform/window/window_keys.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock_text.h"

#include "demo/demo.h"

namespace treize {

namespace {

constexpr std::int64_t second_ns = 1'000'000'000;

struct KeyBinding {
    SDL_Keycode key;
    KeyAction action;
    // Nanoseconds in the seek_by rows, negative for back; 0 in the rows whose action takes no
    // amount.
    std::int64_t amount;
    bool repeats;  // acts again while held
};

// Searched by what the key types, with the modifiers ignored, so Shift+Q quits as Q does.
// Combinations that depend on a modifier, and the digits, are settled in key_command before this
// table is reached. Several rows may share an action, but a second row for the same key would
// never be found.
constexpr KeyBinding key_bindings[] = {
    {SDLK_ESCAPE, KeyAction::quit, 0, false},
    {SDLK_q, KeyAction::quit, 0, false},
    {SDLK_SPACE, KeyAction::pause, 0, false},
    {SDLK_k, KeyAction::pause, 0, false},
    {SDLK_PERIOD, KeyAction::step, 0, true},
    {SDLK_KP_PERIOD, KeyAction::step, 0, true},
    {SDLK_COMMA, KeyAction::step_back, 0, true},
    {SDLK_LEFT, KeyAction::seek_by, -5 * second_ns, true},
    {SDLK_RIGHT, KeyAction::seek_by, 5 * second_ns, true},
    {SDLK_j, KeyAction::seek_by, -10 * second_ns, true},
    {SDLK_l, KeyAction::seek_by, 10 * second_ns, true},
    {SDLK_HOME, KeyAction::go_to_start, 0, false},
    {SDLK_END, KeyAction::go_to_end, 0, false},
    {SDLK_p, KeyAction::previous_scene, 0, false},
    {SDLK_n, KeyAction::next_scene, 0, false},
    {SDLK_F12, KeyAction::screenshot, 0, false},
    {SDLK_F11, KeyAction::full_screen, 0, false},
    {SDLK_f, KeyAction::full_screen, 0, false},
    {SDLK_o, KeyAction::keep_display, 0, false},
    {SDLK_a, KeyAction::loop_marks, 0, false},
    {SDLK_r, KeyAction::loop_scene, 0, false},
    {SDLK_s, KeyAction::save_clip, 0, false},
    {SDLK_LEFTBRACKET, KeyAction::speed_down, 0, false},
    {SDLK_LESS, KeyAction::speed_down, 0, false},
    {SDLK_RIGHTBRACKET, KeyAction::speed_up, 0, false},
    {SDLK_GREATER, KeyAction::speed_up, 0, false},
};

// The top row, by place: 1 to 9, then 0 for scene 10.
constexpr SDL_Scancode scene_keys[] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
                                       SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8,
                                       SDL_SCANCODE_9, SDL_SCANCODE_0};

}  // namespace

// The first test that matches decides, so their order matters: Shift with the comma has to be
// caught before the table, whose row for the plain comma would turn it into step_back. A held key
// that may not repeat returns the empty command at its match and is not tried against later tests.
KeyCommand key_command(const PressedKey& press) {
    // Enter without Alt falls through and, having no row in the table, ends as none.
    if ((press.key == SDLK_RETURN || press.key == SDLK_KP_ENTER) && (press.modifiers & KMOD_ALT))
        return press.repeat ? KeyCommand{} : KeyCommand{KeyAction::full_screen, 0};
    // Where < and > are the shifted comma and full stop (US and UK layouts),
    // SDL reports the comma and the full stop with Shift.
    if ((press.key == SDLK_COMMA || press.key == SDLK_PERIOD) && (press.modifiers & KMOD_SHIFT))
        return press.repeat ? KeyCommand{}
                            : KeyCommand{press.key == SDLK_COMMA ? KeyAction::speed_down : KeyAction::speed_up, 0};
    // The top row first: on a French layout its keys type letters (A on the 0).
    for (std::size_t i = 0; i < std::size(scene_keys); ++i)
        if (scene_keys[i] == press.scancode)
            return press.repeat ? KeyCommand{} : KeyCommand{KeyAction::go_to_scene, static_cast<std::int64_t>(i) + 1};
    for (const KeyBinding& b : key_bindings)
        if (b.key == press.key) return press.repeat && !b.repeats ? KeyCommand{} : KeyCommand{b.action, b.amount};
    return {};
}

// A target is filled in one of two ways: {0, time} for a seek by time, or {scene, 0} for the start
// of a scene.
std::optional<SeekTarget> seek_for(const KeyCommand& command, const RunPosition& at) {
    switch (command.action) {
    case KeyAction::seek_by:
        // Two seconds into the run, a seek of -5 s would give -3 s and is held at 0. There is no
        // upper limit here.
        return SeekTarget{0, std::max<std::int64_t>(0, at.time_ns + command.amount)};
    // The start is the first scene's first refresh, not the black refresh 0
    // before any scene, so that N from there goes on to the second.
    case KeyAction::go_to_start:
        return SeekTarget{1, 0};
    case KeyAction::go_to_end:
        // One past the last scene, the same target that next_scene gives from the last scene.
        return SeekTarget{scene_count + 1, 0};
    case KeyAction::previous_scene:
        // From scene 4 this gives 3; from scene 1, or 0 before any scene, it gives 1.
        return SeekTarget{std::max(at.scene - 1, 1), 0};
    case KeyAction::next_scene:
        return SeekTarget{at.scene + 1, 0};
    case KeyAction::go_to_scene:
        return SeekTarget{static_cast<int>(command.amount), 0};
    default:
        return std::nullopt;
    }
}

// The division by the first refresh's time is only a first guess; the loops then correct it
// against refresh_time_ns itself, up and then down. The comparison is strict: an end exactly at
// refresh 1 guesses 1 and steps back to 0. An end at 0 or earlier gives 0.
std::int64_t last_refresh_before(std::int64_t end_ns) {
    std::int64_t k = std::max<std::int64_t>(0, end_ns / refresh_time_ns(1));
    while (refresh_time_ns(k + 1) < end_ns) ++k;
    while (k > 0 && refresh_time_ns(k) >= end_ns) --k;
    return k;
}

std::string window_title(int scene, std::string_view scene_name, std::int64_t refresh,
                         const std::optional<RunClock>& clock, bool paused) {
    std::string title = "treize - ";
    if (scene > 0) title.append(scene_name).append(" ");
    title += refresh_clock_text(refresh);
    if (scene > 0) title += " (" + std::to_string(scene) + "/" + std::to_string(scene_count) + ")";
    if (clock) title += ", " + clock_words(*clock);
    if (paused) title += ", paused";
    return title;
}

namespace {

// "treize-04-run_diamond_stamps-seed1": what a screenshot's and a clip's names begin with.
std::string saved_name_head(int scene, std::string_view scene_name, const std::optional<RunClock>& clock) {
    // Padded to two digits: scene 4 gives "04", and scene 0 makes the head begin "treize-00-none".
    char number[8];
    std::snprintf(number, sizeof number, "%02d", scene);
    std::string name = std::string("treize-") + number + "-";
    name.append(scene > 0 ? scene_name : "none");
    if (clock) name.append("-").append(clock_name_part(*clock));
    return name;
}

std::string refresh_name_part(std::int64_t refresh) {
    // Refresh 1234 becomes "-r001234". The padding keeps names in refresh order when sorted as
    // text, up to 999999; larger numbers are written in full, and 24 characters hold the longest
    // 64-bit value.
    char text[24];
    std::snprintf(text, sizeof text, "-r%06lld", static_cast<long long>(refresh));
    return text;
}

}  // namespace

std::string screenshot_name(int scene, std::string_view scene_name, const std::optional<RunClock>& clock,
                            std::int64_t refresh) {
    return saved_name_head(scene, scene_name, clock) + refresh_name_part(refresh) + ".png";
}

std::string clip_name(int scene, std::string_view scene_name, const std::optional<RunClock>& clock, std::int64_t from,
                      std::optional<std::int64_t> until, std::string_view format) {
    return saved_name_head(scene, scene_name, clock) + refresh_name_part(from) +
           (until ? refresh_name_part(*until) : std::string("-end")) + "." + std::string(format);
}

std::vector<std::string> window_status(const RunPosition& at, std::string_view scene_name, bool paused, double speed) {
    std::string where =
        at.scene > 0 ? std::string(scene_name) + " " + std::to_string(at.scene) + "/" + std::to_string(scene_count)
                     : std::string("before the first scene");
    std::string when = clock_text(at.time_ns, ClockDigits::thousandths, ClockRounding::down) + " refresh " +
                       std::to_string(at.refresh);
    if (paused) when += " paused";
    // Normal speed is left out. %g drops needless zeros, so 2.0 reads " 2*" and 0.5 reads " 0.5*";
    // its longest finite result still fits the 16 characters.
    if (speed != 1) {
        char text[16];
        std::snprintf(text, sizeof text, " %g*", speed);
        when += text;
    }
    return {std::move(where), std::move(when)};
}

}  // namespace treize

// What the window's keys do, where a key that moves through the run sends it,
// and the title that says where the run is. Nothing here touches a window.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "platform/run_clock.h"

namespace treize {

enum class KeyAction {
    none,
    quit,            // Esc, Q
    pause,           // Space, K: pauses and resumes
    step,            // . : one refresh on, pausing first
    step_back,       // , : one refresh back, pausing first
    seek_by,         // the arrows, J and L: `amount` ns of virtual time on (or back when negative)
    go_to_start,     // Home: the first scene's first refresh
    go_to_end,       // End: the last refresh, paused
    previous_scene,  // P
    next_scene,      // N
    go_to_scene,     // 1 to 9, 0: the start of scene `amount`
    screenshot,      // F12
    full_screen,     // F11, F, Alt+Enter
    speed_down,      // [ and <: the next slower of the player's speeds
    speed_up,        // ] and >: the next faster
    keep_display,    // O: the on-screen display kept shown, or shown after keys only
    loop_marks,      // A: marks a loop's start, then its end, then ends the loop
    loop_scene,      // R: loops the scene on screen, or ends a loop
    save_clip,       // S: marks a clip's start, then its end, and saves it (or saves the A-B loop)
};

struct KeyCommand {
    KeyAction action = KeyAction::none;
    std::int64_t amount = 0;
    friend bool operator==(const KeyCommand&, const KeyCommand&) = default;
};

// One key press as SDL reports it. Letters and punctuation go by what the key
// types in the user's layout; the digits go by the key's place on the top row,
// so 1 to 0 are the same keys on every layout.
struct PressedKey {
    SDL_Keycode key = SDLK_UNKNOWN;
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    std::uint16_t modifiers = KMOD_NONE;
    bool repeat = false;  // the key is held and the system repeats it
};

// What a press asks for. Held down, only the steps and the seeks by a number
// of seconds repeat; every other key acts once a press.
KeyCommand key_command(const PressedKey& press);

// Where the run is: the refresh on screen, its virtual time and its scene
// (0 before the first).
struct RunPosition {
    std::int64_t refresh = 0;
    std::int64_t time_ns = 0;
    int scene = 0;
};

// The seek that `command` asks for from `at`, or nothing when it is no seek
// (a step back is the player's: it goes by refreshes). A seek back past the
// start goes to the start; a seek past the end (End among them) ends the run
// unseen, and the window then goes back to its last refresh, paused.
std::optional<SeekTarget> seek_for(const KeyCommand& command, const RunPosition& at);

// The last refresh a run that ended at `end_ns` showed: the last one before it.
std::int64_t last_refresh_before(std::int64_t end_ns);

// The window's title: "treize - run_fountain 1:59.125 · r8349 (11/11), seed 1"
// (or ", clock 1767329000"), the refresh on screen as a moment names it, with
// ", paused" after it while paused; before the first scene, the refresh alone.
std::string window_title(int scene, std::string_view scene_name, std::int64_t refresh,
                         const std::optional<RunClock>& clock, bool paused);

// The names of what the window saves, in the pictures folder: a screenshot
// of `refresh` ("treize-04-run_diamond_stamps-seed1-r001234.png") and a clip
// from refresh `from` up to refresh `until`, which it holds no more of
// ("treize-04-run_diamond_stamps-seed1-r001234-r001300.mkv"; "-end" for a
// clip to the end of the run). `scene` is the scene of the first refresh
// (0: none yet). With the clock (nothing: none fixed), a name is enough to
// make the file again: `shot --seed 1 --at r1234`, `record --seed 1 --at
// r1234 --until r1300`; and no two moments or runs share one.
std::string screenshot_name(int scene, std::string_view scene_name, const std::optional<RunClock>& clock,
                            std::int64_t refresh);
std::string clip_name(int scene, std::string_view scene_name, const std::optional<RunClock>& clock, std::int64_t from,
                      std::optional<std::int64_t> until, std::string_view format);

// The on-screen display's lines on where the run is: the scene, then the time
// to the millisecond (cut), the refresh, and "paused" and the speed when they
// apply: {"run_fountain 11/11", "2:03.456 refresh 8626 paused 2*"}.
std::vector<std::string> window_status(const RunPosition& at, std::string_view scene_name, bool paused, double speed);

}  // namespace treize

// The window back end: the emulated VGA shown in an SDL2 window at 4:3 with
// crisp pixels, virtual time kept in step with wall time by sleeping.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/run_control.h"
#include "platform/geometry.h"
#include "platform/run_clock.h"

struct SDL_Window;

namespace treize {

// Every field has an initializer, so that a test or a program may name only
// the options it sets ({.speed = 50}).
struct WindowOptions {
    double speed = 1.0;  // virtual time runs this many times faster than wall time
    int width = 0;       // 0 x 0: the default size for the screen
    int height = 0;
    bool fullscreen = false;
    // Where F12 writes; empty: default_screenshot_folder(), made when first used.
    std::filesystem::path screenshot_folder{};
    std::string program = "treize";                 // names the program in its messages on stderr
    // The run the keys move through; without one (pictures shown with show()),
    // no key seeks.
    std::optional<RunControl> run{};
    // The run's clock (its seed or its clock's start), pace and the program's
    // version: the title shows the clock, and a screenshot is named by its
    // clock and refresh and keeps all three, so that `shot` makes it again
    // from its name.
    std::optional<RunClock> clock{};
    Pace pace = Pace::period;
    std::string version{};
    // The run's timeline, for the seek bar that a mouse move shows: each
    // scene's start and the run's end, in virtual time; empty: no bar.
    std::vector<std::int64_t> scene_starts_ns{};
    std::int64_t run_end_ns = 0;
    // What writes a clip of this run (S), as a program and its arguments: the
    // recorder with the options that make the run again (its clock, pace and
    // pictures), to which the window adds the stretch (--at rA, --until rB
    // unless it goes to the run's end) and the output's path, in the
    // screenshots' folder, whose extension is `clip_format`. Empty: no clips.
    std::vector<std::string> record_command{};
    std::string clip_format = "mkv";
};

// The keys that the window reads, as the programs' help lists them.
extern const char* const window_keys_help;

// No window could be opened (most often: no display). what() is one line that
// names the cause and the way to render the demo without a window.
struct WindowError : std::runtime_error {
    explicit WindowError(const std::string& cause);

protected:
    struct Raw {};
    static constexpr Raw raw_message{};
    WindowError(Raw, const std::string& message) : std::runtime_error(message) {}
};

// The size asked for does not fit the screen; what() says so and gives the
// sizes that do ("is larger than the screen, ...").
struct WindowSizeError : WindowError {
    explicit WindowSizeError(Size screen);
};

// The largest whole multiple of 320 x 240 that fits a screen area of `usable`
// with room for the window's title bar; 320 x 240 at the least.
Size default_window_size(Size usable);

// The centred 4:3 area of an output of `output` pixels; the rest is black bars.
Box letterbox(Size output);

// The whole-pixel magnification of the 320 x 200 screen that the picture is
// first scaled to (nearest), before linear filtering takes it to `box`: the
// largest that does not exceed `box` on either axis, 1 at the least.
Size prescale_factors(Size box);

// Decides whether a sample that is due now goes on screen, given the host
// refresh. With vsync a present waits for the host's next refresh, so a sample
// whose successor is due before that refresh is left for the successor: the
// newest sample is shown at every host refresh, and presenting never holds
// virtual time back.
class PresentPlan {
public:
    using Clock = std::chrono::steady_clock;

    // `host_period` zero: the host refresh is unknown or presents do not wait for it.
    explicit PresentPlan(Clock::duration host_period);
    // `now`: the sample's due time has passed; `next_due`: when its successor is due.
    bool should_present(Clock::time_point now, Clock::time_point next_due) const;
    // A present returned at `now`: with vsync, a host refresh has just happened.
    void presented(Clock::time_point now);

private:
    Clock::duration host_period_;
    bool anchored_ = false;
    Clock::time_point last_refresh_{};
};

class WindowBackend : public Backend {
public:
    // Opens the window (shown black) before the run starts; throws WindowError.
    explicit WindowBackend(const WindowOptions& options);
    ~WindowBackend() override;
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    // Does with the sample what the player (platform/player.h) decides:
    // sleeps until it is due, handling the window's events (Esc or closing the
    // window: RunStop{0}; Ctrl+C: RunStop{130}; F11, Alt+Enter: full screen;
    // the keys of window_keys_help, as the player's commands), and shows the
    // VGA state if it changed. While paused it waits here, the clock stopped.
    // A key that moves through the run asks the machine for a seek and lets
    // the sample go.
    void on_refresh(const MonitorSample& sample) override;
    // The first scene seen starts the clock: a run that begins at a later
    // scene starts it at once. The title names the scene.
    void on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    // A seek asked for by a key (or by anyone) has landed: the clock goes on
    // from there, and the title follows.
    void on_seek(const SeekLanding& landing) override;
    // A run that a key's seek took past its end goes back to its last
    // refresh, paused; any other end is the end.
    void on_run_end(std::int64_t time_ns, int status) override;

    // Shows `vga` at once, unpaced: the drawing step of on_refresh.
    void show(const VgaState& vga);

    SDL_Window* window() const;
    // Whether the window is full screen, by SDL or, without a window manager,
    // by covering the display itself.
    bool full_screen() const;
    // How many samples went on screen, and how many were dropped because wall
    // time had already passed their successor's due time.
    std::int64_t presents() const;
    std::int64_t dropped() const;
    bool paused() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The window of a program's run, made by the module treize-window, loaded the
// first time: what WindowBackend's constructor makes, and throws as it does;
// ModuleError when the module cannot be loaded.
std::unique_ptr<Backend> open_window(const WindowOptions& options);

}  // namespace treize

#include "platform/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "machine/dac.h"
#include "platform/clock_text.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "platform/player.h"
#include "platform/png_writer.h"
#include "platform/shown_screen.h"
#include "platform/window/background_program.h"
#include "platform/window/crisp_canvas.h"
#include "platform/window/full_screen.h"
#include "platform/window/on_screen_display.h"
#include "platform/window/screenshot_folder.h"
#include "platform/window/sdl_video.h"
#include "platform/window/window_icon.h"
#include "platform/window/window_keys.h"

namespace treize {

namespace {

using Clock = std::chrono::steady_clock;

// While paused the window looks at its events this often.
constexpr int pause_poll_ms = 50;

// The longest sleep between looks at the window's events and at signals, so
// that Esc, closing the window and Ctrl+C end a run at once at any speed.
constexpr auto longest_sleep = std::chrono::milliseconds(50);

// What the refusal of a loop's or a clip's end adds: the start marked at
// `refresh` stays, and `key` (A, S) pressed further on ends the stretch there.
std::string start_stays(std::int64_t refresh, char key) {
    return "; the start stays at " + refresh_clock_text(refresh) + " (" + key + ": its end)";
}

struct DestroyWindow {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct DestroyRenderer {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct DestroyTexture {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using WindowPtr = std::unique_ptr<SDL_Window, DestroyWindow>;
using RendererPtr = std::unique_ptr<SDL_Renderer, DestroyRenderer>;
using TexturePtr = std::unique_ptr<SDL_Texture, DestroyTexture>;
using SurfacePtr = std::unique_ptr<SDL_Surface, FreeSurface>;

}  // namespace

WindowError::WindowError(const std::string& cause)
    : std::runtime_error("cannot open a window: " + cause +
                         " (no display?); treize-tool record renders the demo without one") {}

WindowSizeError::WindowSizeError(Size screen)
    : WindowError(raw_message, "is larger than the screen; give 320x240 to " + std::to_string(screen.width) + "x" +
                  std::to_string(screen.height)) {}

PresentPlan::PresentPlan(Clock::duration host_period) : host_period_(host_period) {}

bool PresentPlan::should_present(Clock::time_point now, Clock::time_point next_due) const {
    if (host_period_ <= Clock::duration::zero() || !anchored_) return true;
    const auto since = now - last_refresh_;
    const auto periods = std::max<Clock::rep>(1, (since + host_period_ - Clock::duration(1)) / host_period_);
    const auto next_refresh = last_refresh_ + periods * host_period_;
    return next_due >= next_refresh;
}

void PresentPlan::presented(Clock::time_point now) {
    if (host_period_ <= Clock::duration::zero()) return;
    anchored_ = true;
    last_refresh_ = now;
}

struct WindowBackend::Impl {
    explicit Impl(const WindowOptions& options);
    // A clip still being written when the window closes is waited for, and its
    // end said on stderr: nothing is left half-made, and no process behind.
    ~Impl() {
        if (!saving) return;
        std::cerr << program << ": waiting for " << shown_path(saving->path) << " to be saved\n";
        saving->recorder->wait();
        quit_when_saved = false;
        check_clip();
    }

    void open(Size size, Uint32 flags, bool with_renderer);
    void handle_events();
    void handle_key(const SDL_KeyboardEvent& key);
    void handle_click(const SDL_MouseButtonEvent& click);
    void handle_motion(const SDL_MouseMotionEvent& motion);
    void handle_wheel(const SDL_MouseWheelEvent& wheel);
    // Where a point of the window falls on the screen, in its pixels.
    std::pair<int, int> screen_point(int x, int y) const;
    bool seek_from_bar(int x, int y);
    void end_run(std::int64_t time_ns, int status);
    // The user ends the run (Esc, Q, closing the window): no loop holds it.
    // A clip being written is waited for first, the window playing on.
    void quit();
    void mark_loop();
    void toggle_scene_loop();
    bool loops_refused();
    void act(const PlayerCommand& command);
    void ask_machine_to_seek(SeekTarget target);
    void toggle_fullscreen();
    bool full_screen() const;
    void land(const SeekLanding& landing);
    void present(const MonitorSample& sample, const PlayerDecision& decision);
    void enter_scene(int index, std::string_view name, std::int64_t time_ns);
    void save_screenshot();
    // The folder of F12's screenshots and S's clips, made when first used.
    const std::filesystem::path& saving_folder();
    void save_clip();
    // Writes refreshes `from` to `to`, which begin in `scene`.
    // A refresh marked by a key, and the scene it is in (refresh -1: none).
    struct Mark {
        std::int64_t refresh = -1;
        int scene = 0;
        std::string scene_name;
    };
    void start_clip(const Mark& mark, std::int64_t to);
    void refuse_clip(const std::string& why);
    // Hears whether the clip being written is done; says so once it is.
    void check_clip();
    void show_title();
    void show_message(std::string line = {}, std::chrono::milliseconds lasting = std::chrono::milliseconds(1500));
    void update_display(Clock::time_point now);
    bool picture_changed(const VgaState& vga) const {
        return redraw || display_changed || vga.generation != shown_generation;
    }
    void render(const VgaState& vga);
    void render_on_gpu(const VgaState& vga);
    void render_on_cpu(const VgaState& vga);
    SDL_Texture* target_for(Size factors);

    SdlVideo video;
    WindowPtr window;

    // Drawn by a GPU: the screen as a texture, magnified into a target texture.
    RendererPtr renderer;
    TexturePtr screen;
    TexturePtr target;
    Size target_factors{0, 0};
    std::vector<std::uint32_t> argb = std::vector<std::uint32_t>(screen_bytes);
    std::uint64_t uploaded_generation = ~std::uint64_t{0};

    // Drawn by the CPU straight into the window's image, changed tiles only.
    std::unique_ptr<CrispCanvas> canvas;
    std::vector<std::uint32_t> staging;
    SurfacePtr staging_surface;
    DisplayMode drawn_mode = DisplayMode::text;

    // Full screen made by hand where no window manager takes the request: the
    // window moved and sized to cover the display, and where it was before.
    bool covers_display = false;
    SDL_Rect windowed{0, 0, 0, 0};

    std::string program;
    std::filesystem::path screenshot_folder;
    std::optional<RunControl> run;
    std::optional<RunClock> clock;
    Pace pace;
    std::string version;
    Player player;
    PresentPlan plan{Clock::duration::zero()};
    std::uint64_t shown_generation = ~std::uint64_t{0};
    bool redraw = true;
    std::int64_t presents = 0;
    std::int64_t dropped = 0;

    // The keys' state: the sample being handled, the scene it belongs to.
    const MonitorSample* current = nullptr;
    RunPosition position;    // the latest sample's refresh and time, and its scene
    std::string scene_name;  // the routine name of the scene, as the machine tells it
    std::string title;       // as the window shows it
    bool said_refusal = false;  // the one line on a refused seek has been said
    bool back_from_end = false;  // on the way back to the last refresh after a seek past the end
    // The loops: the refresh marked as an A-B loop's start (-1: none), and
    // the scene looped (0: none), whose end the window learns when the next
    // scene begins.
    Mark loop_mark;
    std::int64_t loop_end = -1;  // the A-B loop's last refresh, once it loops
    int looped_scene = 0;
    bool quitting = false;

    // The clips (S): the refresh marked as a clip's start, and the clip being
    // written by the recorder.
    std::vector<std::string> record_command;
    std::string clip_format;
    Mark clip_mark;
    Mark mark_here() const { return {current->refresh, position.scene, scene_name}; }
    struct Clip {
        std::unique_ptr<BackgroundProgram> recorder;
        std::string name;
        std::filesystem::path path;
    };
    std::optional<Clip> saving;
    bool quit_when_saved = false;

    // The on-screen display: the status after a key (and `note`, a line of
    // its own) until `message_until`, or kept shown (O). What the window
    // shows is then a copy of the screen with the lines drawn on it.
    bool display_kept = false;
    Clock::time_point message_until{};
    std::string note;
    std::vector<std::string> display_lines;  // as last drawn; empty: none
    bool display_changed = false;            // the lines differ from what the window shows
    VgaState composed;

    // The seek bar: shown on a mouse move until `bar_until`, where a click
    // or a drag seeks and the wheel steps.
    std::vector<std::int64_t> scene_starts_ns;
    std::int64_t run_end_ns = 0;
    Clock::time_point bar_until{};
    bool bar_shown = false;
    bool dragging = false;
};

WindowBackend::Impl::Impl(const WindowOptions& options)
    : program(options.program),
      screenshot_folder(options.screenshot_folder),
      run(options.run),
      clock(options.clock),
      pace(options.pace),
      version(options.version),
      player({.speed = options.speed}),
      record_command(options.record_command),
      clip_format(options.clip_format),
      scene_starts_ns(options.scene_starts_ns),
      run_end_ns(options.run_end_ns) {
    Size size{options.width, options.height};
    SDL_Rect screen_bounds{};
    if (size.width > 0 && SDL_GetDisplayBounds(0, &screen_bounds) == 0 &&
        (size.width > screen_bounds.w || size.height > screen_bounds.h))
        throw WindowSizeError({screen_bounds.w, screen_bounds.h});
    if (size.width <= 0 || size.height <= 0) {
        SDL_Rect usable{0, 0, 1280, 1008};
        SDL_GetDisplayUsableBounds(0, &usable);
        size = default_window_size({usable.w, usable.h});
    }
    // Full screen is asked for once the window exists: whether it can be left
    // to SDL depends on the window manager that the window finds.
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    open(size, flags, true);
    // OpenGL without a GPU (llvmpipe and the like) costs the CPU many times
    // what drawing the picture itself and handing the window only the parts
    // that changed does. A renderer named in SDL_RENDER_DRIVER is kept.
    if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER) && (!renderer || renders_in_software(renderer.get()))) {
        renderer.reset();
        window.reset();
        // The window's image in shared memory, not one more OpenGL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        open(size, flags, false);
        if (!SDL_GetWindowSurface(window.get())) throw WindowError(SDL_GetError());
    }

    int hz = 0;
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(window.get(), &mode) == 0) hz = mode.refresh_rate;
    SDL_RendererInfo info{};
    const bool vsync = renderer && SDL_GetRendererInfo(renderer.get(), &info) == 0 &&
                       (info.flags & SDL_RENDERER_PRESENTVSYNC);
    // With vsync SDL holds each present to the display's refresh, or to 60 Hz
    // where it cannot tell; the CPU path, without vsync, still shows no more
    // pictures than the display does.
    if (vsync || !renderer)
        plan = PresentPlan(std::chrono::duration_cast<Clock::duration>(
            std::chrono::nanoseconds(1'000'000'000 / (hz > 0 ? hz : 60))));
    if (renderer) {
        screen.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       screen_width, screen_height));
        if (!screen) throw WindowError(SDL_GetError());
        SDL_SetTextureScaleMode(screen.get(), SDL_ScaleModeNearest);
    }
    if (options.fullscreen) toggle_fullscreen();
    SDL_ShowWindow(window.get());
    render(VgaState{});
    presents = 0;
}

void WindowBackend::Impl::open(Size size, Uint32 flags, bool with_renderer) {
    window.reset(SDL_CreateWindow("treize", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                  size.height, flags));
    if (!window) throw WindowError(SDL_GetError());
    // The window manager scales the icon to the sizes it shows.
    constexpr int icon_size = 64;
    std::vector<std::uint32_t> icon = window_icon(icon_size);
    if (const SurfacePtr surface{SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), icon_size, icon_size, 32,
                                                                    icon_size * 4, SDL_PIXELFORMAT_ARGB8888)})
        SDL_SetWindowIcon(window.get(), surface.get());
    if (!with_renderer) return;
    renderer.reset(SDL_CreateRenderer(window.get(), -1,
                                      SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE));
    if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, 0));
}

bool WindowBackend::Impl::full_screen() const {
    return covers_display || (SDL_GetWindowFlags(window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WindowBackend::Impl::toggle_fullscreen() {
    SDL_Window* w = window.get();
    if (covers_display) {
        SDL_SetWindowSize(w, windowed.w, windowed.h);
        SDL_SetWindowPosition(w, windowed.x, windowed.y);
        covers_display = false;
    } else if (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
        SDL_SetWindowFullscreen(w, 0);
    } else if (full_screen_is_honoured(w)) {
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Nothing would resize the window, yet SDL would take it for the size
        // of the display and lay the picture out for a window it does not
        // have. An X server alone moves and sizes a window as asked.
        SDL_Rect display{};
        const int index = std::max(0, SDL_GetWindowDisplayIndex(w));
        if (SDL_GetDisplayBounds(index, &display) == 0) {
            SDL_GetWindowPosition(w, &windowed.x, &windowed.y);
            SDL_GetWindowSize(w, &windowed.w, &windowed.h);
            SDL_SetWindowPosition(w, display.x, display.y);
            SDL_SetWindowSize(w, display.w, display.h);
            covers_display = true;
        }
    }
    // The picture is laid out again for the size the window has now.
    redraw = true;
}

void WindowBackend::Impl::handle_key(const SDL_KeyboardEvent& event) {
    const KeyCommand command =
        key_command({event.keysym.sym, event.keysym.scancode, event.keysym.mod, event.repeat != 0});
    switch (command.action) {
    case KeyAction::quit:
        quit();
        return;
    case KeyAction::full_screen:
        toggle_fullscreen();
        return;
    case KeyAction::pause:
        act({PlayerCommandKind::toggle});
        show_title();
        show_message();
        return;
    case KeyAction::step:
        // Playing, a step pauses first, as players do, and then goes on one.
        act({PlayerCommandKind::pause});
        act({PlayerCommandKind::step_forward});
        show_title();
        show_message();
        return;
    case KeyAction::speed_down:
        act({PlayerCommandKind::speed_down});
        show_message();
        return;
    case KeyAction::speed_up:
        act({PlayerCommandKind::speed_up});
        show_message();
        return;
    case KeyAction::loop_marks:
        mark_loop();
        return;
    case KeyAction::loop_scene:
        toggle_scene_loop();
        return;
    case KeyAction::keep_display:
        display_kept = !display_kept;
        show_message();
        return;
    case KeyAction::screenshot:
        save_screenshot();
        return;
    case KeyAction::save_clip:
        save_clip();
        return;
    default:
        break;
    }
    // Seeks act on a run in progress only (not on show()'s pictures).
    if (!current) return;
    // The way back from the end is a seek to a time, which the native pace
    // refuses: there End would only end the run.
    if (command.action == KeyAction::go_to_end && run && !run->can_seek({0, 1})) {
        ask_machine_to_seek({0, 1});
        return;
    }
    if (command.action == KeyAction::step_back) {
        act({PlayerCommandKind::pause});
        act({PlayerCommandKind::step_back});
        show_title();
    } else if (const std::optional<SeekTarget> target = seek_for(command, position)) {
        act({.kind = PlayerCommandKind::seek, .target = *target});
    } else {
        return;
    }
    // Says where the run is once the seek has landed, as it goes on to be.
    show_message();
}

// How long the seek bar stays after the mouse last moved.
constexpr auto bar_time = std::chrono::milliseconds(3000);

std::pair<int, int> WindowBackend::Impl::screen_point(int x, int y) const {
    Size size{0, 0};
    SDL_GetWindowSize(window.get(), &size.width, &size.height);
    const Box box = letterbox(size);
    if (box.width <= 0 || box.height <= 0) return {-1, -1};
    return {(x - box.x) * screen_width / box.width, (y - box.y) * screen_height / box.height};
}

// A click or a drag on the bar seeks to the time under it.
bool WindowBackend::Impl::seek_from_bar(int x, int y) {
    if (!bar_shown || run_end_ns <= 0 || !current) return false;
    const auto [sx, sy] = screen_point(x, y);
    if (sy < seek_bar_top || sy >= screen_height) return false;
    act({.kind = PlayerCommandKind::seek, .target = {0, seek_bar_time(sx, run_end_ns)}});
    bar_until = Clock::now() + bar_time;
    return true;
}

void WindowBackend::Impl::handle_motion(const SDL_MouseMotionEvent& motion) {
    if (run_end_ns <= 0) return;
    bar_until = Clock::now() + bar_time;
    if (dragging && (motion.state & SDL_BUTTON_LMASK)) seek_from_bar(motion.x, motion.y);
}

void WindowBackend::Impl::handle_wheel(const SDL_MouseWheelEvent& wheel) {
    if (!current || wheel.y == 0) return;
    // Up goes on, as a scroll up moves on through a list.
    const std::int64_t step = (wheel.y > 0 ? 5 : -5) * std::int64_t{1'000'000'000};
    if (const std::optional<SeekTarget> target = seek_for({KeyAction::seek_by, step}, position))
        act({.kind = PlayerCommandKind::seek, .target = *target});
    bar_until = Clock::now() + bar_time;
    show_message();
}

void WindowBackend::Impl::handle_click(const SDL_MouseButtonEvent& click) {
    if (click.button != SDL_BUTTON_LEFT) return;
    if (seek_from_bar(click.x, click.y)) {
        dragging = true;
        return;
    }
    // A click pauses or plays; the second of a double-click takes that back
    // and toggles full screen, so a double-click leaves the run as it was.
    act({PlayerCommandKind::toggle});
    if (click.clicks == 2) toggle_fullscreen();
    show_title();
    show_message();
}

bool WindowBackend::Impl::loops_refused() {
    // A loop goes back by a seek to a time, which the native pace refuses.
    if (!run || run->can_seek({0, 1})) return false;
    std::cerr << program << ": at the native pace there are no loops\n";
    show_message("no loops at the native pace");
    return true;
}

// A marks the loop's start at the refresh on screen, A again its end (that
// refresh included) and loops, A a third time ends the loop.
void WindowBackend::Impl::mark_loop() {
    if (!current || loops_refused()) return;
    if (player.looping()) {
        act({.kind = PlayerCommandKind::loop});
        loop_mark = {};
        loop_end = -1;
        looped_scene = 0;
        show_message("loop off");
        return;
    }
    if (loop_mark.refresh < 0) {
        loop_mark = mark_here();
        show_message("loop from " + refresh_clock_text(loop_mark.refresh));
        return;
    }
    // A refused end leaves the start marked, and says so: A further on
    // ends the loop there.
    const std::int64_t end = current->refresh;
    if (end <= loop_mark.refresh) {
        const std::string why =
            (end == loop_mark.refresh ? std::string("a loop needs more than one refresh")
                                      : "the loop's end (r" + std::to_string(end) + ") comes before its start") +
            start_stays(loop_mark.refresh, 'A');
        std::cerr << program << ": " << why << '\n';
        show_message(why);
        return;
    }
    act({.kind = PlayerCommandKind::loop,
         .target = {0, refresh_time_ns(loop_mark.refresh)},
         .until_ns = refresh_time_ns(end + 1)});
    loop_end = end;
    show_message("loop " + refresh_clock_text(loop_mark.refresh) + " - " + refresh_clock_text(end));
}

// R loops the scene on screen, or ends a loop.
void WindowBackend::Impl::toggle_scene_loop() {
    if (!current || loops_refused()) return;
    if (player.looping() || looped_scene > 0 || position.scene < 1) {
        act({.kind = PlayerCommandKind::loop});
        loop_mark = {};
        loop_end = -1;
        looped_scene = 0;
        show_message("loop off");
        return;
    }
    looped_scene = position.scene;
    loop_mark = {};
    loop_end = -1;
    show_message("loop " + scene_name);
}

void WindowBackend::Impl::end_run(std::int64_t time_ns, int status) {
    const bool seek_past_end = !player.takes_commands() && status == 0 && !back_from_end;
    player.run_ended();
    if (looped_scene > 0 && looped_scene == position.scene && status == 0 && run && !quitting && !seek_past_end) {
        // The last scene looped: its end is the run's.
        ask_machine_to_seek({looped_scene, 0});
        return;
    }
    if (!seek_past_end || !run) return;
    // A seek past the end (End, or L near it) stops on the last refresh,
    // paused, rather than closing the window.
    back_from_end = true;
    act({PlayerCommandKind::pause});
    ask_machine_to_seek({0, refresh_time_ns(last_refresh_before(time_ns))});
}

void WindowBackend::Impl::act(const PlayerCommand& command) {
    const PlayerDecision decision = player.command(command);
    if (decision.verdict == PlayerVerdict::seek) ask_machine_to_seek(decision.target);
}

// The window's one way to the machine: a seek the player decided on.
void WindowBackend::Impl::ask_machine_to_seek(SeekTarget target) {
    if (!run) return;
    const PlayerDecision answer = player.seek_answer(target, run->seek(target));
    if (answer.verdict != PlayerVerdict::refused) return;
    // Said once: a key held down would say it at every repeat.
    if (!said_refusal) std::cerr << program << ": " << answer.message << " (Home, P, N, 1-9, 0)\n";
    said_refusal = true;
}

void WindowBackend::Impl::land(const SeekLanding& landing) {
    position = {landing.refresh, landing.time_ns, landing.scene};
    back_from_end = false;
    scene_name = landing.scene_name;
    // The clock goes on from the moment sought; paused, it stays stopped there.
    const PlayerDecision decision = player.landed(landing);
    if (decision.verdict == PlayerVerdict::seek) return ask_machine_to_seek(decision.target);
    redraw = true;
}

void WindowBackend::Impl::handle_events() {
    check_clip();
    SDL_Event event;
    // After a seek the rest waits for its landing.
    while (player.takes_commands() && SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            quit();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit();
            redraw = true;
            break;
        case SDL_KEYDOWN:
            handle_key(event.key);
            break;
        case SDL_MOUSEBUTTONDOWN:
            handle_click(event.button);
            break;
        case SDL_MOUSEBUTTONUP:
            dragging = false;
            break;
        case SDL_MOUSEMOTION:
            handle_motion(event.motion);
            break;
        case SDL_MOUSEWHEEL:
            handle_wheel(event.wheel);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            target.reset();
            target_factors = {0, 0};
            uploaded_generation = ~std::uint64_t{0};
            redraw = true;
            break;
        default:
            break;
        }
    }
}

void WindowBackend::Impl::enter_scene(int index, std::string_view name, std::int64_t time_ns) {
    // The scene looped ends where the next begins: from its first sample
    // the player goes back.
    if (looped_scene > 0 && index == looped_scene + 1 && !player.looping())
        act({.kind = PlayerCommandKind::loop, .target = {looped_scene, 0}, .until_ns = time_ns});
    position.scene = index;
    scene_name = name;
    player.start_clock(time_ns, Clock::now());
    show_title();
}

void WindowBackend::Impl::show_title() {
    std::string text = window_title(position.scene, scene_name, position.refresh, clock, player.paused());
    if (text == title) return;
    title = std::move(text);
    SDL_SetWindowTitle(window.get(), title.c_str());
}

void WindowBackend::Impl::show_message(std::string line, std::chrono::milliseconds lasting) {
    note = std::move(line);
    message_until = Clock::now() + lasting;
    update_display(Clock::now());
}

void WindowBackend::Impl::update_display(Clock::time_point now) {
    std::vector<std::string> lines;
    if (now >= message_until) note.clear();
    if (display_kept || now < message_until)
        lines = window_status(position, scene_name, player.paused(), player.speed());
    // A clip being written says so all the while, over the status when that shows.
    const std::string top = !note.empty() ? note : saving ? "saving " + saving->name : std::string();
    if (!top.empty()) {
        const std::vector<std::string> wrapped = fit_on_screen_display(top);
        lines.insert(lines.begin(), wrapped.begin(), wrapped.end());
    }
    const bool bar = run_end_ns > 0 && now < bar_until;
    // The bar's time changes with every sample it is shown over.
    if (lines == display_lines && bar == bar_shown && !bar) return;
    display_lines = std::move(lines);
    bar_shown = bar;
    display_changed = true;
}

const std::filesystem::path& WindowBackend::Impl::saving_folder() {
    if (screenshot_folder.empty()) {
        screenshot_folder = default_screenshot_folder();
        std::error_code error;
        std::filesystem::create_directories(screenshot_folder, error);
    }
    return screenshot_folder;
}

void WindowBackend::Impl::save_screenshot() {
    if (!current) return;
    // The clock and the refresh name the frame: two runs never share a name,
    // and `shot --seed S --at rN` (or `--clock T`) makes it again.
    const std::string name = screenshot_name(position.scene, scene_name, clock, current->refresh);
    const std::filesystem::path path = saving_folder() / name;
    // The screenshot is what the window shows: black in text mode.
    const ShownScreen shown = shown_screen(current->vga);
    // A name is a clock and a refresh: a file of that name holds this frame
    // already (taken before in this run or another of the same clock).
    if (std::error_code error; std::filesystem::exists(path, error)) {
        std::cerr << program << ": screenshot " << shown_path(path) << " is there already\n";
        return;
    }
    try {
        write_indexed_png(
            path, shown.screen, shown.dac, Durability::sync_each, single_picture_compression, Existing::keep,
            clock ? frame_text(*clock, current->refresh, pace_name(pace), version) : std::vector<PngText>{});
        std::cerr << program << ": screenshot " << shown_path(path) << '\n';
        show_message(std::string("saved ") + name);
    } catch (const OutputError& e) {
        std::cerr << program << ": no screenshot: " << e.what() << '\n';
        show_message("no screenshot: see stderr");
    }
}

void WindowBackend::Impl::quit() {
    if (saving) {
        // Said once; a second Q while the clip is written changes nothing.
        if (!quit_when_saved) std::cerr << program << ": closing once " << shown_path(saving->path) << " is saved\n";
        quit_when_saved = true;
        show_message("closing once the clip is saved");
        return;
    }
    quitting = true;
    throw RunStop{0};
}

// How long a message on a clip stays, long enough to read a file's name.
constexpr auto clip_message_time = std::chrono::milliseconds(4000);

void WindowBackend::Impl::refuse_clip(const std::string& why) {
    std::cerr << program << ": no clip: " << why << '\n';
    show_message("no clip: " + why, clip_message_time);
}

// S marks a clip's start at the refresh on screen and S again its end (that
// refresh included), or S saves the A-B loop that plays: the recorder then
// writes that stretch of the run, exactly as it was shown, beside the
// screenshots, while the window plays on.
void WindowBackend::Impl::save_clip() {
    if (!current) return;
    if (record_command.empty()) return refuse_clip("clips are saved from treize-tool play");
    // The recorder starts a stretch by a seek to a time, which the native pace refuses.
    if (!clock || (run && !run->can_seek({0, 1}))) return refuse_clip("none at the native pace");
    if (saving) return refuse_clip("still saving " + saving->name);
    if (loop_end >= 0 && player.looping()) {
        start_clip(loop_mark, loop_end);
        return;
    }
    if (clip_mark.refresh < 0) {
        clip_mark = mark_here();
        show_message("clip from " + refresh_clock_text(clip_mark.refresh) + " (S: its end)");
        return;
    }
    // A refused end leaves the start marked, as A's marks do, and says so:
    // S further on ends the clip there.
    const std::int64_t end = current->refresh;
    const std::string stays = start_stays(clip_mark.refresh, 'S');
    if (end == clip_mark.refresh) return refuse_clip("a clip needs more than one refresh" + stays);
    if (end < clip_mark.refresh)
        return refuse_clip("its end (r" + std::to_string(end) + ") comes before its start" + stays);
    const Mark from = std::exchange(clip_mark, {});
    start_clip(from, end);
}

void WindowBackend::Impl::start_clip(const Mark& mark, std::int64_t to) {
    const std::int64_t from = mark.refresh;
    // The clip holds refreshes `from` to `to`; the recorder's --until names
    // the first refresh it leaves out, which lies past the end after the last.
    std::optional<std::int64_t> until = to + 1;
    if (run_end_ns > 0 && refresh_time_ns(*until) >= run_end_ns) until.reset();
    const std::string name = clip_name(mark.scene, mark.scene_name, clock, from, until, clip_format);
    const std::filesystem::path path = saving_folder() / name;
    if (std::error_code error; std::filesystem::exists(path, error)) return refuse_clip(name + " is there already");
    std::vector<std::string> argv = record_command;
    argv.insert(argv.end(), {"--at", "r" + std::to_string(from)});
    if (until) argv.insert(argv.end(), {"--until", "r" + std::to_string(*until)});
    argv.push_back(path.string());
    try {
        saving = Clip{std::make_unique<BackgroundProgram>(argv), name, path};
    } catch (const std::system_error& e) {
        return refuse_clip("cannot start " + argv[0] + ": " + e.code().message());
    }
    std::cerr << program << ": saving clip " << shown_path(path) << '\n';
    show_message("saving " + name, clip_message_time);
}

void WindowBackend::Impl::check_clip() {
    if (!saving) return;
    const std::optional<ProgramEnding> ending = saving->recorder->poll();
    if (!ending) return;
    const Clip clip = std::move(*saving);
    saving.reset();
    if (std::error_code error; ending->status == 0 && std::filesystem::exists(clip.path, error)) {
        std::cerr << program << ": clip " << shown_path(clip.path) << '\n';
        show_message("saved " + clip.name, clip_message_time);
    } else {
        // The recorder's own line names the cause; its program's name is ours to say.
        std::string why = ending->last_line;
        if (const auto colon = why.find(": "); colon != std::string::npos && why.rfind("treize-tool", 0) == 0)
            why.erase(0, colon + 2);
        if (why.empty()) why = "the recorder ended with status " + std::to_string(ending->status);
        refuse_clip(why);
    }
    if (quit_when_saved) quit();
}

SDL_Texture* WindowBackend::Impl::target_for(Size factors) {
    // A size the renderer refuses stays refused: the picture then goes straight
    // to the window, nearest.
    if (target_factors == factors) return target.get();
    target.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   screen_width * factors.width, screen_height * factors.height));
    target_factors = factors;
    // Linear filtering only ever spans less than one whole pixel of the
    // magnified picture, so edges stay sharp without the shimmer of nearest.
    if (target) SDL_SetTextureScaleMode(target.get(), SDL_ScaleModeLinear);
    return target.get();
}

void WindowBackend::Impl::render(const VgaState& vga) {
    const VgaState* shown = &vga;
    if ((!display_lines.empty() || bar_shown) && shows_screen(vga)) {
        composed = vga;
        draw_on_screen_display(composed, display_lines);
        if (bar_shown)
            draw_seek_bar(composed, {position.time_ns, run_end_ns, scene_starts_ns, player.paused(),
                                     clock_text(position.time_ns, ClockDigits::tenths, ClockRounding::down) + " / " +
                                         clock_text(run_end_ns, ClockDigits::tenths, ClockRounding::down)});
        // A picture of its own: the GPU path uploads it again.
        composed.generation = vga.generation ^ (std::uint64_t{1} << 63);
        shown = &composed;
    }
    if (display_changed) uploaded_generation = ~std::uint64_t{0};
    if (renderer)
        render_on_gpu(*shown);
    else
        render_on_cpu(*shown);
    display_changed = false;
    shown_generation = vga.generation;
    redraw = false;
    ++presents;
}

void WindowBackend::Impl::render_on_gpu(const VgaState& vga) {
    SDL_Renderer* r = renderer.get();
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    if (shows_screen(vga)) {
        if (uploaded_generation != vga.generation) {
            screen_to_argb(vga.screen, vga.dac, argb.data());
            SDL_UpdateTexture(screen.get(), nullptr, argb.data(), screen_width * 4);
            uploaded_generation = vga.generation;
        }
        Size output{0, 0};
        SDL_GetRendererOutputSize(r, &output.width, &output.height);
        const Box box = letterbox(output);
        const SDL_Rect dest{box.x, box.y, box.width, box.height};
        SDL_Texture* magnified =
            SDL_RenderTargetSupported(r) ? target_for(prescale_factors({box.width, box.height})) : nullptr;
        if (magnified && SDL_SetRenderTarget(r, magnified) == 0) {
            SDL_RenderCopy(r, screen.get(), nullptr, nullptr);
            SDL_SetRenderTarget(r, nullptr);
            SDL_RenderCopy(r, magnified, nullptr, &dest);
        } else {
            SDL_RenderCopy(r, screen.get(), nullptr, &dest);
        }
    }
    SDL_RenderPresent(r);
}

void WindowBackend::Impl::render_on_cpu(const VgaState& vga) {
    SDL_Surface* surface = SDL_GetWindowSurface(window.get());
    if (!surface) return;
    const Box box = letterbox({surface->w, surface->h});
    const bool whole = redraw || vga.mode != drawn_mode || !canvas || canvas->width() != box.width ||
                       canvas->height() != box.height;
    drawn_mode = vga.mode;
    if (whole) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        canvas.reset();
    }
    if (!shows_screen(vga) || box.width <= 0 || box.height <= 0) {
        if (whole) SDL_UpdateWindowSurface(window.get());
        return;
    }
    if (!canvas) {
        // A new canvas draws every row, whatever the window showed before.
        const Size factors = prescale_factors({box.width, box.height});
        canvas = std::make_unique<CrispCanvas>(box.width, box.height, factors.width, factors.height);
        staging.clear();
        staging_surface.reset();
    }
    // The usual window image takes the canvas's pixels as they are; any other
    // goes through a staging copy that SDL converts.
    const bool direct = (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                         surface->format->format == SDL_PIXELFORMAT_ARGB8888) &&
                        !SDL_MUSTLOCK(surface);
    if (!direct && !staging_surface) {
        staging.assign(static_cast<std::size_t>(box.width) * box.height, 0);
        staging_surface.reset(SDL_CreateRGBSurfaceWithFormatFrom(staging.data(), box.width, box.height, 32,
                                                                 box.width * 4, SDL_PIXELFORMAT_ARGB8888));
        if (!staging_surface) return;
        SDL_SetSurfaceBlendMode(staging_surface.get(), SDL_BLENDMODE_NONE);
    }
    std::uint32_t* out = direct ? reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                                   box.y * surface->pitch) +
                                      box.x
                                : staging.data();
    const int pitch = direct ? surface->pitch / 4 : box.width;
    std::vector<SDL_Rect> rects;
    for (const Box& area : canvas->update(vga, out, pitch)) {
        SDL_Rect dest{box.x + area.x, box.y + area.y, area.width, area.height};
        if (!direct) {
            SDL_Rect from{area.x, area.y, area.width, area.height};
            SDL_BlitSurface(staging_surface.get(), &from, surface, &dest);
        }
        rects.push_back(dest);
    }
    if (whole)
        SDL_UpdateWindowSurface(window.get());
    else if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(window.get(), rects.data(), static_cast<int>(rects.size()));
}

WindowBackend::WindowBackend(const WindowOptions& options) : impl_(std::make_unique<Impl>(options)) {}

WindowBackend::~WindowBackend() = default;

void WindowBackend::on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) {
    impl_->enter_scene(index, scene, time_ns);
}

void WindowBackend::on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) {
    if (index != impl_->position.scene) impl_->enter_scene(index, scene, time_ns);
}

void WindowBackend::on_seek(const SeekLanding& landing) { impl_->land(landing); }

void WindowBackend::on_run_end(std::int64_t time_ns, int status) { impl_->end_run(time_ns, status); }

void WindowBackend::on_refresh(const MonitorSample& sample) {
    Impl& w = *impl_;
    // The keys act on the sample in hand, and on no other once it is gone.
    struct InHand {
        Impl& w;
        ~InHand() { w.current = nullptr; }
    } in_hand{w};
    w.current = &sample;
    if (!w.player.takes_commands()) {
        // A back end in front of this one kept the landing to itself; samples
        // come again only once a seek has landed, so this is the first after it.
        w.land({sample.time_ns, sample.refresh, sample.scene, sample.scene_name});
    }
    w.position.refresh = sample.refresh;
    w.position.time_ns = sample.time_ns;
    w.show_title();
    w.player.take({sample.refresh, sample.time_ns});
    for (;;) {
        stop_if_interrupted();
        w.handle_events();
        const auto now = Clock::now();
        w.update_display(now);
        const PlayerDecision decision = w.player.decide(w.picture_changed(sample.vga), now);
        switch (decision.verdict) {
        case PlayerVerdict::wait_until:
            std::this_thread::sleep_until(std::min(decision.until, now + longest_sleep));
            continue;
        case PlayerVerdict::stay_paused:
            if (w.picture_changed(sample.vga)) w.render(sample.vga);
            SDL_WaitEventTimeout(nullptr, pause_poll_ms);
            continue;
        case PlayerVerdict::show:
            w.present(sample, decision);
            return;
        case PlayerVerdict::drop:
            ++w.dropped;
            return;
        case PlayerVerdict::seek:  // the end of a loop
            w.ask_machine_to_seek(decision.target);
            return;
        default:
            return;
        }
    }
}

void WindowBackend::Impl::present(const MonitorSample& sample, const PlayerDecision& decision) {
    // With vsync a present waits for the host's next refresh: a sample on time
    // whose successor is due before that refresh is left for the successor.
    if (!decision.at_once && !decision.late && !plan.should_present(Clock::now(), decision.next_due)) return;
    render(sample.vga);
    const auto now = Clock::now();
    player.shown(now);
    plan.presented(now);
}

void WindowBackend::show(const VgaState& vga) {
    impl_->handle_events();
    impl_->render(vga);
}

SDL_Window* WindowBackend::window() const { return impl_->window.get(); }
bool WindowBackend::full_screen() const { return impl_->full_screen(); }
std::int64_t WindowBackend::presents() const { return impl_->presents; }
std::int64_t WindowBackend::dropped() const { return impl_->dropped; }
bool WindowBackend::paused() const { return impl_->player.paused(); }

}  // namespace treize

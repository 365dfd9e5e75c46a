// The web back end: each monitor sample through the DAC onto the page's
// canvas when the player (platform/player.h) says, paced against the browser's
// clock like the window, the demo's messages and the end of the run shown on
// the page, and the page's commands (pause, step, speed, seek) taken between
// samples and handed to the player. The page side
// is src/apps/web/ (worker.js receives what this back end hands on and queues
// what the page asks).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "machine/run_control.h"
#include "platform/player.h"

namespace treize {

// A code page 437 text as UTF-8, for the page.
std::string utf8_from_cp437(std::string_view cp437);

// What the page may ask of a running demo.
enum class PageCommand {
    none,
    pause,       // value 1: pause, 0: play
    step,        // value: refreshes on (> 0) or back (< 0), while paused
    speed,       // value: virtual time per wall time
    seek_ms,     // value: milliseconds of virtual time from the run's start
    seek_scene,  // value: the scene whose start to go to
    loop_start,  // value: milliseconds of virtual time a loop goes back to
    loop_end,    // value: milliseconds of virtual time a loop ends at (with the last loop_start); <= 0: no loop
};

class WebPage : public Backend {
public:
    // `speed`: virtual time runs this many times faster than wall time.
    // `start_paused`: the run pauses on its first picture (the title), or where
    // a seek asked before the start lands. `run`: the run the page's commands
    // move through.
    WebPage(RunControl run, double speed, bool start_paused);

    // A sample: sleeps until it is due, giving the browser the thread
    // meanwhile and taking the page's commands, and hands the picture to the
    // page unless it is stale. Unchanged samples pass without a wait. While
    // paused the run waits here, its clock stopped, until the page asks for
    // something.
    void on_refresh(const MonitorSample& sample) override;
    // The first scene seen starts the clock; the page learns which scene plays
    // when it begins.
    void on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    // A seek has landed: its first sample goes on the page at once.
    void on_seek(const SeekLanding& landing) override;
    // The end of a whole run stays on the page, which may still seek back
    // into it; a run that a picture stopped ends here.
    void on_run_end(std::int64_t time_ns, int status) override;

    // The demo's message (code page 437) on the page, when its time is due.
    void show_message(std::string_view cp437);

    // The run starts with a seek, asked before it: until it lands, nothing is
    // shown, and a run that ends first (a moment past its end) ends silently.
    void start_at_moment(SeekTarget target);
    // The start's seek never landed: the moment was past the end.
    bool ended_before_start() const { return ended_before_start_; }

private:
    // Acts on the page's queued commands; true when one of them sent the run
    // elsewhere (a seek), so the sample in hand is moot.
    bool take_commands();
    void act(PageCommand command, double value);
    void apply(const PlayerCommand& command);
    void ask_machine_to_seek(SeekTarget target);
    // Gives the browser the thread until `due`; false when a command came first.
    bool sleep_until(Player::Clock::time_point due);
    // Shows `sample` now, unpaced, and tells the page where the run stands.
    void show_now(const MonitorSample& sample);
    void show(const VgaState& vga);
    void tell_time(std::int64_t time_ns, std::int64_t refresh, bool now);
    void scene_began(int index, std::string_view scene, std::int64_t time_ns);

    RunControl run_;
    Player player_;
    bool pause_at_first_picture_ = false;
    bool landed_ = false;  // the next sample is a seek's first
    std::int64_t loop_start_ns_ = 0;  // the last loop_start the page sent
    bool ended_before_start_ = false;
    const VgaState* vga_ = nullptr;  // the machine's, from the first sample on
    std::uint64_t shown_generation_ = ~std::uint64_t{0};
    int scene_ = 0;
    std::string scene_name_;
};

// What the demo writes to its standard output (its messages about a picture)
// shown by `page` in a box of its own. A back end of its own, so that its
// messages come in the order the demo wrote them.
class WebConsole : public Backend {
public:
    explicit WebConsole(WebPage& page) : page_(page) {}
    void on_message(std::string_view text) override { page_.show_message(text); }

private:
    WebPage& page_;
};

// One line on the page saying why the address options were refused.
void refuse_options(std::string_view why);

}  // namespace treize

#include "platform/web/web_page.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "machine/dac.h"
#include "platform/shown_screen.h"

namespace treize {

namespace {

using Clock = Player::Clock;

// No sleep is longer than this, whatever the speed. A command from the page
// cuts any sleep short.
constexpr auto longest_sleep = std::chrono::milliseconds(250);

// Code points of code page 437's bytes 128..255; bytes below are ASCII.
constexpr char16_t cp437_upper[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The page's side, in worker.js: Module.page.
EM_JS(void, page_show, (const std::uint8_t* screen, const std::uint8_t* palette), {
    Module.page.show(screen ? HEAPU8.subarray(screen, screen + 64000) : null,
                     palette ? HEAPU8.subarray(palette, palette + 768) : null);
});
EM_JS(void, page_time, (double ms, double refresh, int index, const char* name, int paused, int now), {
    Module.page.time(ms, refresh, index, UTF8ToString(name), !!paused, !!now);
});
EM_JS(void, page_scene, (int index, const char* name), { Module.page.scene(index, UTF8ToString(name)); });
EM_JS(void, page_message, (const char* text), { Module.page.message(UTF8ToString(text)); });
EM_JS(void, page_refused, (const char* text), { Module.page.refused(UTF8ToString(text)); });
EM_JS(void, page_seek_refused, (const char* text), { Module.page.seekRefused(UTF8ToString(text)); });
EM_JS(void, page_end, (int status), { Module.page.end(status); });
// The oldest command the page queued (a PageCommand), its value in *value.
EM_JS(int, page_take_command, (double* value), {
    const command = Module.page.take();
    if (!command) return 0;
    HEAPF64[value >> 3] = command.value;
    return command.code;
});
// Gives the browser the thread for `ms` milliseconds, or until the page
// queues a command; true when a command cut it short.
EM_ASYNC_JS(int, page_sleep, (int ms), { return (await Module.page.sleep(ms)) ? 1 : 0; });
// Gives the browser the thread until the page queues a command.
EM_ASYNC_JS(void, page_wait, (), { await Module.page.sleep(-1); });

}  // namespace

std::string utf8_from_cp437(std::string_view cp437) {
    std::string text;
    for (const char c : cp437) {
        const auto byte = static_cast<unsigned char>(c);
        const char32_t code = byte < 128 ? byte : cp437_upper[byte - 128];
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (code >> 12));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

WebPage::WebPage(RunControl run, double speed, bool start_paused)
    : run_(run),
      player_({.speed = speed, .unchanged_samples_wait = false, .shortest_wait = std::chrono::milliseconds(1)}),
      pause_at_first_picture_(start_paused) {}

bool WebPage::sleep_until(Clock::time_point due) {
    for (;;) {
        const auto left = due - Clock::now();
        // Timers fire in whole milliseconds: less than one left is due now.
        if (left < std::chrono::milliseconds(1)) return true;
        const auto slice = std::min<Clock::duration>(left, longest_sleep);
        if (page_sleep(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(slice).count())))
            return false;
    }
}

bool WebPage::take_commands() {
    // Those after a seek wait for it to land.
    double value = 0;
    while (player_.takes_commands()) {
        const int code = page_take_command(&value);
        if (code == 0) break;
        act(static_cast<PageCommand>(code), value);
    }
    return !player_.takes_commands();
}

void WebPage::act(PageCommand command, double value) {
    switch (command) {
    case PageCommand::none:
        break;
    case PageCommand::pause:
        pause_at_first_picture_ = false;
        apply({value != 0 ? PlayerCommandKind::pause : PlayerCommandKind::play});
        break;
    case PageCommand::step:
        if (value > 0) apply({.kind = PlayerCommandKind::step_forward, .count = static_cast<std::int64_t>(value)});
        if (value < 0) apply({.kind = PlayerCommandKind::step_back, .count = -static_cast<std::int64_t>(value)});
        break;
    case PageCommand::speed:
        apply({.kind = PlayerCommandKind::set_speed, .speed = value});
        break;
    case PageCommand::seek_ms:
        apply({.kind = PlayerCommandKind::seek, .target = {0, std::llround(std::max(0.0, value) * 1e6)}});
        break;
    case PageCommand::seek_scene:
        apply({.kind = PlayerCommandKind::seek, .target = {static_cast<int>(value), 0}});
        break;
    case PageCommand::loop_start:
        loop_start_ns_ = std::llround(std::max(0.0, value) * 1e6);
        break;
    case PageCommand::loop_end:
        apply({.kind = PlayerCommandKind::loop,
               .target = {0, loop_start_ns_},
               .until_ns = value > 0 ? std::llround(value * 1e6) : 0});
        break;
    }
}

void WebPage::apply(const PlayerCommand& command) {
    const PlayerDecision decision = player_.command(command);
    if (decision.verdict == PlayerVerdict::seek) ask_machine_to_seek(decision.target);
}

// The page's one way to the machine: a seek the player decided on.
void WebPage::ask_machine_to_seek(SeekTarget target) {
    const PlayerDecision answer = player_.seek_answer(target, run_.seek(target));
    if (answer.verdict == PlayerVerdict::refused) page_seek_refused(answer.message.c_str());
}

void WebPage::start_at_moment(SeekTarget target) { player_.seek_asked(target); }

void WebPage::on_seek(const SeekLanding& landing) {
    landed_ = true;
    scene_ = landing.scene;
    scene_name_ = std::string(landing.scene_name);
    if (const PlayerDecision again = player_.landed(landing); again.verdict == PlayerVerdict::seek)
        return ask_machine_to_seek(again.target);
    // A run that starts paused stops where a seek before its start lands.
    if (pause_at_first_picture_) player_.command({PlayerCommandKind::pause});
    pause_at_first_picture_ = false;
}

void WebPage::scene_began(int index, std::string_view scene, std::int64_t time_ns) {
    scene_ = index;
    scene_name_ = std::string(scene);
    player_.start_clock(time_ns, Clock::now());
    if (const PlayerDecision wait = player_.wait_for(time_ns, Clock::now()); wait.verdict == PlayerVerdict::wait_until)
        sleep_until(wait.until);
    page_scene(index, scene_name_.c_str());
}

void WebPage::on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) {
    scene_began(index, scene, time_ns);
}

void WebPage::on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) {
    scene_began(index, scene, time_ns);
}

void WebPage::on_refresh(const MonitorSample& sample) {
    vga_ = &sample.vga;
    // What the page shows has nothing to do with this run's picture after a landing.
    if (landed_) shown_generation_ = ~std::uint64_t{0};
    landed_ = false;
    player_.take({sample.refresh, sample.time_ns});
    if (pause_at_first_picture_ && scene_ >= 1 && run_.presents() > 0) {
        player_.command({PlayerCommandKind::pause});
        pause_at_first_picture_ = false;
    }
    for (;;) {
        if (take_commands()) return;
        const auto now = Clock::now();
        const PlayerDecision decision = player_.decide(sample.vga.generation != shown_generation_, now);
        switch (decision.verdict) {
        case PlayerVerdict::stay_paused:
            show_now(sample);
            page_wait();
            continue;
        case PlayerVerdict::wait_until:
            // Its time, or a command first: either way, asked again.
            sleep_until(decision.until);
            continue;
        case PlayerVerdict::show:
            if (decision.at_once) {
                show_now(sample);
            } else {
                show(sample.vga);
                player_.shown(now);
                tell_time(sample.time_ns, sample.refresh, false);
            }
            return;
        case PlayerVerdict::unchanged:
            tell_time(sample.time_ns, sample.refresh, false);
            return;
        case PlayerVerdict::seek:
            // Past a loop's end: back to its start.
            ask_machine_to_seek(decision.target);
            return;
        default:
            return;
        }
    }
}

void WebPage::show_now(const MonitorSample& sample) {
    if (sample.vga.generation != shown_generation_) show(sample.vga);
    player_.shown(Clock::now());
    tell_time(sample.time_ns, sample.refresh, true);
}

void WebPage::tell_time(std::int64_t time_ns, std::int64_t refresh, bool now) {
    page_time(static_cast<double>(time_ns) / 1e6, static_cast<double>(refresh), scene_, scene_name_.c_str(),
              player_.paused(), now);
}

void WebPage::show(const VgaState& vga) {
    shown_generation_ = vga.generation;
    if (!shows_screen(vga)) {
        page_show(nullptr, nullptr);
        return;
    }
    const auto colours = expand_palette(vga.dac);
    page_show(vga.screen.data(), colours.data());
}

void WebPage::show_message(std::string_view cp437) {
    // A message written while a seek runs unseen is shown at once.
    if (const PlayerDecision wait = player_.wait_for(run_.now_ns(), Clock::now());
        wait.verdict == PlayerVerdict::wait_until)
        sleep_until(wait.until);
    std::string text = utf8_from_cp437(cp437);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    page_message(text.c_str());
}

void WebPage::on_run_end(std::int64_t time_ns, int status) {
    if (!player_.started() && !player_.takes_commands() && status == 0) {
        // The run's first seek went past its end: nothing was shown.
        ended_before_start_ = true;
        return;
    }
    // Paused, or ended while a seek ran unseen, the end is shown at once.
    const PlayerDecision wait = player_.wait_for(time_ns, Clock::now());
    player_.run_ended();
    if (wait.verdict == PlayerVerdict::wait_until) sleep_until(wait.until);
    if (status != 0) {
        // A picture stopped the run: the display stays as it was.
        if (vga_ && vga_->generation != shown_generation_) show(*vga_);
        page_end(status);
        return;
    }
    // A whole run ends in text mode; the page keeps the last picture it showed
    // before, and may still send the run back to a moment.
    page_end(status);
    for (;;) {
        page_wait();
        if (take_commands()) return;
    }
}

void refuse_options(std::string_view why) { page_refused(std::string(why).c_str()); }

}  // namespace treize

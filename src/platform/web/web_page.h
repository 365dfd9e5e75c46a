// The web back end: each monitor sample through the DAC onto the page's
// canvas, paced against the browser's clock like the window, and the demo's
// messages and the end of the run shown on the page. The page side is
// src/apps/web/ (worker.js receives what this back end hands on).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "platform/pacer.h"

namespace treize {

// A code page 437 text as UTF-8, for the page.
std::string utf8_from_cp437(std::string_view cp437);

class WebPage : public Backend {
public:
    // `speed`: virtual time runs this many times faster than wall time.
    explicit WebPage(double speed);

    // A sample that changed the picture: sleeps until it is due, giving the
    // browser the thread meanwhile, and hands the picture to the page unless
    // it is stale. Unchanged samples pass without a wait.
    void on_refresh(const MonitorSample& sample) override;
    // The first scene seen starts the clock; the page learns which scene plays
    // when it begins.
    void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    void on_run_end(std::int64_t time_ns, int status) override;

    // The demo's message (code page 437) on the page, when its time is due.
    void show_message(std::string_view cp437);

private:
    void show(const VgaState& vga);

    Pacer pacer_;
    const VgaState* vga_ = nullptr;  // the machine's, from the first sample on
    std::uint64_t shown_generation_ = ~std::uint64_t{0};
    Pacer::Clock::time_point last_show_{};
};

// What the demo writes to its standard output (its messages about a picture)
// shown by `page` in a box of its own. A back end of its own, since the page's
// samples may go through a SceneRange and its messages must not.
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

// treize: the demo itself. Reads no options; its pictures come from the
// current folder; its exit status is the demo's.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "apps/common.h"
#include "apps/scene_timing.h"
#include "frame/demo.h"
#include "machine/machine.h"
#include "platform/interrupt.h"
#include "platform/terminal.h"
#include "platform/window/window.h"

namespace {

// After the demo's own message: which picture stopped it, where it looked, and
// how to watch the free set instead.
void explain_stop() {
    const std::filesystem::path here = std::filesystem::current_path();
    const auto problem = treize::first_stopping_picture(here);
    // The demo's message ends without a line end: on one terminal, start a new line.
    if (::isatty(STDOUT_FILENO) && ::isatty(STDERR_FILENO)) std::cerr << '\n';
    std::cerr << "treize: ";
    if (!problem)
        std::cerr << "a picture in " << here.string() << " could not be read";
    else if (problem->reason == "missing")
        std::cerr << "no " << problem->file << " in " << here.string();
    else
        std::cerr << problem->path.string() << ": " << problem->reason;
    const std::filesystem::path free_set = treize::default_picture_folder();
    std::cerr << "; treize-tool play --pictures " << free_set.string() << " plays the free set\n";
}

}  // namespace

int main(int, char**) {
    treize::catch_interrupt();
    std::unique_ptr<treize::WindowBackend> window;
    try {
        window = std::make_unique<treize::WindowBackend>(treize::WindowOptions{});
    } catch (const treize::WindowError& e) {
        std::cerr << "treize: " << e.what() << '\n';
        return 1;
    }
    treize::Machine m;
    treize::Terminal terminal;
    m.backends = {&terminal, window.get()};
    const int status = treize::run_on_machine(m, treize::demo_program);
    if (status == treize::picture_stop_status) explain_stop();
    return status;
}

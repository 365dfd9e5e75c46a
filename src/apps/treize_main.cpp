// treize: the demo itself. Reads no options beyond --help and --version; its
// pictures come from the current folder; its exit status is the demo's.
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>

#include "apps/picture_check.h"
#include "apps/picture_stop.h"
#include "apps/stdout_buffer.h"
#include "apps/tool_version.h"
#include "apps/treize_help.h"
#include "demo/demo.h"
#include "machine/machine.h"
#include "platform/interrupt.h"
#include "platform/run_clock.h"
#include "platform/terminal.h"
#include "platform/window/window.h"

int main(int argc, char** argv) {
    if (treize::answered_help(argc, argv)) return treize::status_after_stdout("treize", 0);
    treize::catch_interrupt();
    treize::hold_closed_standard_streams();
    // The clock reads the time of day, going on with the run; its start is
    // read once, here, so that the title and the screenshots can name it and
    // any frame be made again with --clock.
    treize::MachineOptions machine_options;
    machine_options.clock_start = static_cast<std::int64_t>(std::time(nullptr));
    treize::Machine m(machine_options);
    treize::WindowOptions window_options;
    window_options.run = treize::RunControl(m);
    window_options.clock = treize::run_clock(machine_options);
    window_options.version = std::string(treize::tool_version());
    std::unique_ptr<treize::Backend> window;
    try {
        window = treize::open_window(window_options);
    } catch (const std::runtime_error& e) {  // no window, or no window module
        std::cerr << "treize: " << e.what() << '\n';
        return 1;
    }
    treize::Terminal terminal;
    m.backends = {&terminal, window.get()};
    const int status = treize::run_on_machine(m, treize::demo_program);
    if (status == treize::picture_stop_status) {
        // Which picture stopped it, where it looked, and how to watch the free set instead.
        const std::filesystem::path here = std::filesystem::current_path();
        treize::explain_picture_stop("treize", terminal, here, treize::first_stopping_picture(here), "");
    }
    return treize::status_after_stdout("treize", status);
}

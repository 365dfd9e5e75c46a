// treize: the demo itself. Reads no options; its pictures come from the
// current folder; its exit status is the demo's.
#include <iostream>
#include <memory>

#include "frame/demo.h"
#include "machine/machine.h"
#include "platform/interrupt.h"
#include "platform/terminal.h"
#include "platform/window.h"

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
    return treize::run_on_machine(m, treize::run_demo);
}

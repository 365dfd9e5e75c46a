// treize: the demo itself. Reads no options; its pictures come from the
// current folder; its exit status is the demo's.
#include <iostream>

#include "frame/machine.h"
#include "platform/output_file.h"

int main(int, char**) {
    std::cerr << "treize: no window back end yet, running headless\n";
    treize::Machine m;
    return treize::run_on_machine(m);
}

// A machine for tests: current for the lifetime of the fixture, headless,
// period pace, a fixed seed.
#pragma once

#include <filesystem>
#include <string>

#include "frame/machine.h"

namespace treize::testing {

struct TestMachine {
    explicit TestMachine(MachineOptions options = default_options());
    static MachineOptions default_options();
    Machine machine;
    MachineSession session{machine};
};

// A fresh, empty folder under the build's test area, named after the running test.
std::filesystem::path fresh_test_folder();

}  // namespace treize::testing

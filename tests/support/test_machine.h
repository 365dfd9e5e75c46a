// A machine for tests: current for the lifetime of the fixture, headless,
// period pace, a fixed seed.
#pragma once

#include <filesystem>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"

namespace treize::testing {

// What a run wrote to its console and what it presented, as the terminal and
// the trace would see it.
struct RunLog : Backend {
    std::vector<std::string> messages;
    std::uint32_t presents_crc32 = 0;  // over every Frame presented, in order
    void on_message(std::string_view text) override { messages.emplace_back(text); }
    void on_present(const Frame& frame) override;
};

// The machine starts with the log as its one back end.
struct TestMachine {
    explicit TestMachine(MachineOptions options = default_options());
    static MachineOptions default_options();
    RunLog log;
    Machine machine;
    MachineSession session{machine};
};

// A fresh, empty folder under the build's test area, named after the running test.
std::filesystem::path fresh_test_folder();

// The bytes of a file, empty when it cannot be read.
std::string read_whole_file(const std::filesystem::path& path);

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);

}  // namespace treize::testing

/*
 * Builds a machine with a log attached and supplies the file and text helpers for examining a run.
 * Each presented frame extends the log's running checksum, so frame order counts as well as
 * content. Files go into a per-test folder, emptied on request.
 */
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/test_crc.h"

namespace treize::testing {

MachineOptions TestMachine::default_options() {
    MachineOptions options;
    options.seed = 1;
    options.picture_folder = std::filesystem::path(TREIZE_SOURCE_DIR) / "pictures";
    return options;
}

void RunLog::on_present(const Frame& frame) {
    presents_crc32 = crc32_of(presents_crc32, frame.data(), frame.size());
}

TestMachine::TestMachine(MachineOptions options) : machine(std::move(options)) {
    // The log is declared before the machine, so it outlives the pointer stored here.
    machine.backends.push_back(&log);
}

std::filesystem::path fresh_test_folder() {
    const char* root = std::getenv("TREIZE_TEST_TMP");
    std::filesystem::path folder = root ? root : std::filesystem::temp_directory_path() / "treize-tests";
    // Null outside a running test, so call this only from within one.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder /= std::string(info->test_suite_name()) + "." + info->name();
    std::filesystem::remove_all(folder);
    // Creates parents too: a parameterized test name such as "Reads/0" contains a slash and nests.
    std::filesystem::create_directories(folder);
    return folder;
}

std::string read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // "a\n\nb\n" gives "a", "", "b": the final newline adds no empty entry.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Directory iteration order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace treize::testing

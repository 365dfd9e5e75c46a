// The two parts of a run, SceneRange and MomentRange, in front of a back end
// that logs what reaches it: every kind of event the range does not hold back
// gets through (the demo's messages and the machine's landings among them),
// and what lies outside the range does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/run_control.h"
#include "platform/scene_range.h"

namespace treize {
namespace {

// Three scenes; the second and third have a transition of 50 ms in front of
// them. Each scene writes a message as it begins, then presents one Frame
// (holding its number) 100 ms later: scenes 1, 2 and 3 start at 0, 100 and
// 250 ms, and the run ends at 400 ms.
std::int32_t three_parts_from(int first) {
    static constexpr std::string_view names[] = {"", "first", "second", "third"};
    for (int scene = first; scene <= 3; ++scene) {
        mark_scene_start(scene, names[scene]);
        if (scene >= 2) {
            report_transition_begin(scene, names[scene]);
            advance_clock(50'000'000);
        }
        report_scene_begin(scene, names[scene]);
        write_console("scene " + std::to_string(scene));
        advance_clock(100'000'000);
        Frame frame{};
        frame[0] = static_cast<std::uint8_t>(scene);
        report_present(frame);
        report_scene_end(scene, names[scene]);
    }
    return 0;
}

std::int32_t three_parts() { return three_parts_from(1); }

const Program three_part_program{three_parts, three_parts_from};

// Each event as a line: its kind, then what tells it apart.
struct Log : Backend {
    std::vector<std::string> lines;
    std::set<std::string> kinds;
    void add(const std::string& kind, const std::string& rest) {
        kinds.insert(kind);
        lines.push_back(kind + " " + rest);
    }
    static std::string at(std::int64_t time_ns) { return " at " + std::to_string(time_ns / 1'000'000) + " ms"; }
    void on_refresh(const MonitorSample& s) override {
        add("refresh", "of " + std::to_string(s.scene) + at(s.time_ns));
    }
    void on_present(const Frame& f) override { add("present", std::to_string(f[0])); }
    void on_message(std::string_view text) override { add("message", std::string(text)); }
    void on_transition_begin(int index, std::string_view, std::int64_t time_ns) override {
        add("transition", std::to_string(index) + at(time_ns));
    }
    void on_scene_begin(int index, std::string_view, std::int64_t time_ns) override {
        add("begin", std::to_string(index) + at(time_ns));
    }
    void on_scene_end(const SceneReport& r, const VgaState&) override {
        add("end", std::to_string(r.index) + at(r.virtual_ns));
    }
    void on_seek(const SeekLanding& l) override { add("seek", "to " + std::to_string(l.scene) + at(l.time_ns)); }
    void on_run_end(std::int64_t time_ns, int status) override { add("run_end", std::to_string(status) + at(time_ns)); }
};

TEST(Ranges, HandOnEveryEventTheyDoNotHoldBack) {
    const std::set<std::string> every_kind = {"refresh", "present", "message", "transition",
                                              "begin",   "end",     "seek",    "run_end"};
    const struct {
        const char* what;
        std::function<std::unique_ptr<Backend>(Backend&, RunControl)> range;
        std::vector<std::string> got;      // in this order, among the rest
        std::vector<std::string> not_got;  // outside the range
    } cases[] = {
        {"scenes 2 and 3",
         [](Backend& inner, RunControl) { return std::make_unique<SceneRange>(2, 3, inner); },
         {"message scene 1", "seek to 1 at 50 ms", "transition 2 at 100 ms", "present 2", "end 3 at 400 ms",
          "run_end 0 at 400 ms"},
         {"present 1", "end 1 at 100 ms", "refresh of 1 at 57 ms"}},
        {"from 200 ms on",
         [](Backend& inner, RunControl run) { return std::make_unique<MomentRange>(200'000'000, 0, inner, run); },
         {"message scene 1", "seek to 1 at 50 ms", "message scene 2", "seek to 2 at 200 ms", "refresh of 2 at 214 ms",
          "present 2", "transition 3 at 250 ms", "run_end 0 at 400 ms"},
         {"present 1", "begin 2 at 150 ms", "refresh of 2 at 185 ms"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        Machine m;
        const std::unique_ptr<Backend> range = c.range(log, RunControl(m));
        m.backends = {range.get()};
        // A seek into the first scene, so that the machine's landing is among the events.
        request_seek(m, {1, 50'000'000});
        EXPECT_EQ(run_on_machine(m, three_part_program), 0);
        EXPECT_EQ(log.kinds, every_kind);
        auto from = log.lines.begin();
        for (const std::string& line : c.got) {
            const auto found = std::find(from, log.lines.end(), line);
            EXPECT_NE(found, log.lines.end()) << line;
            if (found != log.lines.end()) from = found;
        }
        for (const std::string& line : c.not_got)
            EXPECT_EQ(std::find(log.lines.begin(), log.lines.end(), line), log.lines.end()) << line;
    }
}

}  // namespace
}  // namespace treize

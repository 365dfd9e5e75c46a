// A part of the run: the back ends behind a SceneRange see only scenes `from`
// to `to` (1-based, inclusive), each from the first refresh of the transition in
// front of it where it has one, so a scene's part lasts what the trace says it
// took. The earlier scenes run unseen and free-running, and the run ends as soon
// as scene `to` returns.
#pragma once

#include "machine/machine.h"
#include "machine/run_control.h"

namespace treize {

// The demo's messages, landings and the run's end reach the back end behind
// it whatever the range; what the monitor samples, the presents and the
// scene boundaries only within it.
class SceneRange : public ForwardingBackend {
public:
    SceneRange(int from, int to, Backend& inner);
    void on_refresh(const MonitorSample& sample) override;
    void on_present(const Frame& frame) override;
    void on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    void on_scene_end(const SceneReport& report, const VgaState& vga) override;

private:
    int from_;
    int to_;
    bool active_ = false;
};

// A stretch of the run between two moments of virtual time: the back end
// behind it sees what happens from `from_ns` on (the first sample it gets is
// the first refresh at or after it), and the run ends at the first refresh at
// or after `to_ns` (0: at the run's end), before that refresh is handed on.
// What comes before runs unseen and free-running, as before a SceneRange.
// The demo's messages and the machine's landings are handed on as they come;
// `run` tells when a present happens, and where the stretch's start lands.
class MomentRange : public ForwardingBackend {
public:
    MomentRange(std::int64_t from_ns, std::int64_t to_ns, Backend& inner, RunControl run);
    void on_refresh(const MonitorSample& sample) override;
    void on_present(const Frame& frame) override;
    void on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    void on_scene_end(const SceneReport& report, const VgaState& vga) override;
    void on_run_end(std::int64_t time_ns, int status) override;
    // Whether the run got to `from_ns`, and to `to_ns`.
    bool reached_start() const { return active_ || ended_; }
    bool reached_end() const { return ended_; }

private:
    bool reached(std::int64_t time_ns);

    std::int64_t from_ns_;
    std::int64_t to_ns_;
    RunControl run_;
    bool active_ = false;
    bool ended_ = false;
};

}  // namespace treize

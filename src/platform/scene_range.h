// A part of the run: the back ends behind a SceneRange see only scenes `from`
// to `to` (1-based, inclusive), each from the first refresh of the transition in
// front of it where it has one, so a scene's part lasts what the trace says it
// took. The earlier scenes run unseen and free-running, and the run ends as soon
// as scene `to` returns.
#pragma once

#include "machine/machine.h"

namespace treize {

class SceneRange : public Backend {
public:
    SceneRange(int from, int to, Backend& inner);
    void on_refresh(const MonitorSample& sample) override;
    void on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    void on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) override;
    void on_scene_end(const SceneReport& report, const VgaState& vga) override;
    void on_run_end(std::int64_t time_ns, int status) override;

private:
    int from_;
    int to_;
    Backend& inner_;
    bool active_ = false;
};

}  // namespace treize

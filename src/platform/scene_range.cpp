#include "platform/scene_range.h"

namespace treize {

SceneRange::SceneRange(int from, int to, Backend& inner) : from_(from), to_(to), inner_(inner) {
    active_ = from_ <= 1;
}

void SceneRange::on_refresh(const MonitorSample& sample) {
    if (active_) inner_.on_refresh(sample);
}

void SceneRange::on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) {
    if (index == from_) active_ = true;
    if (active_) inner_.on_transition_begin(index, scene, time_ns);
}

void SceneRange::on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) {
    if (index == from_) active_ = true;
    if (active_) inner_.on_scene_begin(index, scene, time_ns);
}

void SceneRange::on_scene_end(const SceneReport& report, const VgaState& vga) {
    if (!active_) return;
    inner_.on_scene_end(report, vga);
    if (report.index >= to_) {
        active_ = false;
        throw RunStop{0};
    }
}

void SceneRange::on_run_end(std::int64_t time_ns, int status) { inner_.on_run_end(time_ns, status); }

}  // namespace treize

/*
 * Both classes gate a run's events on active_ and hand them to the inner back end while it is set.
 * SceneRange opens on a scene's index, at its transition or its beginning, whichever comes first;
 * MomentRange opens on time, which its gated handlers test through reached(). Either can stop the
 * run by throwing RunStop from a callback, clearing active_ first so that later gated events are
 * dropped.
 */
#include "platform/scene_range.h"

namespace treize {

SceneRange::SceneRange(int from, int to, Backend& inner) : ForwardingBackend(inner), from_(from), to_(to) {
    // No begin call precedes the first refreshes, so a range from scene 1 must start open or lose
    // them.
    active_ = from_ <= 1;
}

void SceneRange::on_refresh(const MonitorSample& sample) {
    if (active_) inner().on_refresh(sample);
}

void SceneRange::on_present(const Frame& frame) {
    if (active_) inner().on_present(frame);
}

void SceneRange::on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) {
    if (index == from_) active_ = true;
    if (active_) inner().on_transition_begin(index, scene, time_ns);
}

void SceneRange::on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) {
    if (index == from_) active_ = true;
    if (active_) inner().on_scene_begin(index, scene, time_ns);
}

void SceneRange::on_scene_end(const SceneReport& report, const VgaState& vga) {
    if (!active_) return;
    // The last scene's report goes out before the throw, which would otherwise skip it.
    inner().on_scene_end(report, vga);
    if (report.index >= to_) {
        active_ = false;
        throw RunStop{0};
    }
}

MomentRange::MomentRange(std::int64_t from_ns, std::int64_t to_ns, Backend& inner, RunControl run)
    : ForwardingBackend(inner), from_ns_(from_ns), to_ns_(to_ns), run_(run) {}

// Opens once: ended_ keeps later times from reopening the stretch, and on_seek reaches the inner
// back end before the event that opened it.
bool MomentRange::reached(std::int64_t time_ns) {
    if (!active_ && !ended_ && time_ns >= from_ns_) {
        active_ = true;
        inner().on_seek(run_.landing_at(from_ns_));
    }
    return active_;
}

void MomentRange::on_refresh(const MonitorSample& sample) {
    if (active_ && to_ns_ > 0 && sample.time_ns >= to_ns_) {
        active_ = false;
        ended_ = true;
        throw RunStop{0};
    }
    if (reached(sample.time_ns)) inner().on_refresh(sample);
}

void MomentRange::on_present(const Frame& frame) {
    // A Frame is passed without a time, so the run's clock supplies it.
    if (reached(run_.now_ns())) inner().on_present(frame);
}

void MomentRange::on_transition_begin(int index, std::string_view scene, std::int64_t time_ns) {
    if (reached(time_ns)) inner().on_transition_begin(index, scene, time_ns);
}

void MomentRange::on_scene_begin(int index, std::string_view scene, std::int64_t time_ns) {
    if (reached(time_ns)) inner().on_scene_begin(index, scene, time_ns);
}

void MomentRange::on_scene_end(const SceneReport& report, const VgaState& vga) {
    if (reached(report.virtual_ns)) inner().on_scene_end(report, vga);
}

void MomentRange::on_run_end(std::int64_t time_ns, int status) {
    // With no end moment, the stretch counts as ended only if it had started.
    if (to_ns_ == 0 && active_) ended_ = true;
    inner().on_run_end(time_ns, status);
}

}  // namespace treize

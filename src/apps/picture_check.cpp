// The pictures of a folder looked at as the demo will read them, before a run.
#include "apps/picture_check.h"

#include <memory>

namespace treize {

std::optional<PictureProblem> first_stopping_picture(const std::filesystem::path& folder, int last) {
    // One frame takes every decoded picture in turn; its pixels are not looked at, only the status
    // of the reading.
    const auto frame = std::make_unique<Frame>();
    for (const std::string_view name : demo_pictures) {
        const int scene = first_scene_reading(name);
        // Stopping here relies on demo_pictures being in the order the scenes first read them:
        // with `last` 3, a picture first read by scene 4 ends the search.
        if (scene > last) break;
        // Filled in as a missing picture, then corrected as the look gets further.
        PictureProblem problem{scene, std::string(name), folder / name, PcxStatus::cannot_open, "missing"};
        const auto path = find_picture(folder, name);
        if (!path) return problem;
        problem.path = *path;
        Palette palette{};
        const PcxInfo info = inspect_pcx(*path, *frame, palette);
        if (info.status == PcxStatus::ok) continue;
        problem.status = info.status;
        problem.reason = info.status == PcxStatus::cannot_open ? "cannot be opened" : refusal_reason(info);
        return problem;
    }
    return std::nullopt;
}

std::vector<PlannedInput> pictures_read(const std::filesystem::path& folder) {
    std::vector<PlannedInput> inputs;
    // A picture that is found is listed even if it could not be decoded; one that is absent is
    // passed over.
    for (const std::string_view name : demo_pictures)
        if (const auto path = find_picture(folder, name)) inputs.push_back({*path});
    return inputs;
}

}  // namespace treize

// Where a run finds its pictures when it was given no folder.
#include "apps/picture_folders.h"

#include "apps/picture_check.h"
#include "pictures/pcx.h"
#include "platform/program_folder.h"

namespace treize {

bool holds_pictures(const std::filesystem::path& folder) { return find_picture(folder, "texte.pcx").has_value(); }

std::filesystem::path free_picture_folder() {
    // In order of preference: the set placed relative to the program comes before the installed
    // one.
    const std::filesystem::path candidates[] = {
        program_folder() / TREIZE_PICTURES_FROM_PROGRAMS,
        TREIZE_INSTALLED_PICTURES,
    };
    // The default `last` covers all the scenes, so one bad picture rules a folder out.
    for (const auto& folder : candidates)
        if (holds_pictures(folder) && !first_stopping_picture(folder)) return folder.lexically_normal();
    return {};
}

std::filesystem::path default_picture_folder() {
    if (holds_pictures(".")) return ".";
    const std::filesystem::path free_set = free_picture_folder();
    // Falls back on the current folder, so the path returned is never empty.
    return free_set.empty() ? "." : free_set;
}

}  // namespace treize

// The checking of the outputs a run plans, before any work starts.
#include "platform/output_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/folder_contents.h"
#include "platform/output_error.h"
#include "platform/output_paths.h"
#include "platform/printable.h"

namespace treize {

namespace {

// Folds ASCII letters only; other bytes must match exactly. The sizes are compared first because
// std::equal would otherwise read past the end of a shorter `b`.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Judges one output by itself. lstat() sees a link as a link, and each case of the switch returns,
// so the code after it runs only for a path that lstat() could not find or read.
std::optional<OutputProblem> problem_with(const PlannedOutput& output, Existing existing) {
    const std::string path = without_trailing_separators(output.path);
    const std::string shown = printable(output.path);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        struct stat pointed = st;
        // `pointed` is the entry's own mode unless it is a link; then it is the target's, or 0 for
        // a link that leads nowhere, which link_refusal() words as a plain link.
        if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &pointed) != 0) pointed.st_mode = 0;
        switch (output.kind) {
        case OutputKind::file:
            if (S_ISLNK(st.st_mode)) {
                // A link is accepted only when it ends at a character device or a pipe, where
                // writing through it replaces nothing. A link to a regular file is refused even
                // with Existing::replace.
                if (written_in_place(pointed.st_mode)) return std::nullopt;
                return OutputProblem{link_refusal(shown, pointed.st_mode), 1};
            }
            if (const auto why = unwritable(st.st_mode)) return OutputProblem{shown + ": " + *why, 1};
            // Only a regular file can be lost, so a device or a pipe passes whatever `existing`
            // says.
            if (S_ISREG(st.st_mode) && existing == Existing::keep)
                return OutputProblem{exists_refusal(shown, output.kind), 1};
            return std::nullopt;
        case OutputKind::new_folder: {
            if (S_ISLNK(st.st_mode)) return OutputProblem{symlink_refusal(shown), 1};
            if (!S_ISDIR(st.st_mode)) return OutputProblem{shown + ": exists and is not a folder", 1};
            std::error_code error;
            // A folder that cannot be read does not count as empty: it goes on to the refusals
            // below.
            if (std::filesystem::is_empty(path, error) && !error) return std::nullopt;
            if (existing == Existing::keep) return OutputProblem{exists_refusal(shown, output.kind), 1};
            // Only a recording's frames are replaced: a folder with anything
            // else in it is not ours to throw away.
            if (!holds_only_frames(path))
                return OutputProblem{shown + ": holds files that are not a recording's frames; it is left as it is", 1};
            return std::nullopt;
        }
        case OutputKind::added_to_folder:
            // Held by its descriptor for the whole run, never through a link.
            if (S_ISLNK(st.st_mode))
                return OutputProblem{shown + ": is a symbolic link; name the folder it points to, or remove the link",
                                     1};
            if (!S_ISDIR(pointed.st_mode)) return OutputProblem{shown + ": exists and is not a folder", 1};
            // Links have been refused by now, so `pointed` is the folder itself. Other files in it
            // are no obstacle; only snapshots are, and only without Existing::replace.
            if (existing == Existing::keep && holds_snapshots(path))
                return OutputProblem{exists_refusal(shown, output.kind), 1};
            return std::nullopt;
        }
    }
    // errno is still the one lstat() set. ENOENT means the name is free to make; anything else,
    // such as EACCES, is reported as it is.
    if (errno != ENOENT) return OutputProblem{describe_errno(output.path), 1};
    // A folder that is added to is made with its parents, as mkdir -p does.
    if (output.kind == OutputKind::added_to_folder) return std::nullopt;
    // The file or folder of frames does not exist yet, so its parent must: for "new/run.trace"
    // without a folder "new", the message names "new". `st` is used again here for the parent.
    const std::string parent = parent_of(path);
    if (::stat(parent.c_str(), &st) != 0) {
        if (errno == ENOENT) return OutputProblem{shown + ": no folder " + printable(parent), 1};
        return OutputProblem{shown + ": " + printable(parent) + ": " + std::strerror(errno), 1};
    }
    if (!S_ISDIR(st.st_mode)) return OutputProblem{shown + ": " + printable(parent) + " is not a folder", 1};
    return std::nullopt;
}

// Compares two outputs. Status 2 marks a clash that the paths alone show, status 1 one that only
// the file system reveals; output_problem() relies on this difference to order its messages.
std::optional<OutputProblem> same_target(const PlannedOutput& a, const PlannedOutput& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Normalizing works on the text alone: "a/../x" and "x" become equal without a look at the
    // disk. The trailing slash goes first, because "out/" would keep an empty last part and differ
    // from "out".
    const fs::path pa = fs::absolute(without_trailing_separators(a.path), error).lexically_normal();
    const fs::path pb = fs::absolute(without_trailing_separators(b.path), error).lexically_normal();
    const std::string shown_a = printable(a.path), shown_b = printable(b.path);
    // Two outputs may share a device (/dev/null); what is written there is not kept.
    struct stat sa {}, sb {};
    const bool has_a = ::stat(pa.c_str(), &sa) == 0, has_b = ::stat(pb.c_str(), &sb) == 0;
    // This must come before the comparison of paths, or two outputs sent to /dev/null would be
    // refused as one name given twice.
    if ((has_a && written_in_place(sa.st_mode)) || (has_b && written_in_place(sb.st_mode))) return std::nullopt;
    if (pa == pb) return OutputProblem{shown_b + ": named by both " + a.option + " and " + b.option, 2};
    // A folder of frames takes its name whole at the end: nothing else can go in it.
    const auto within = [](const fs::path& inner, const fs::path& outer) {
        // Compares whole path parts, not characters: "/r/frames/a.png" is within "/r/frames", but
        // "/r/frames2" is not. The second test leaves out equal paths.
        const auto [end, rest] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
        return end == outer.end() && rest != inner.end();
    };
    const auto inside = [](const PlannedOutput& inner, const PlannedOutput& folder) {
        return OutputProblem{printable(inner.path) + " (" + inner.option + "): inside " + printable(folder.path) +
                                 ", which is made whole at the end",
                             2};
    };
    if (a.kind == OutputKind::new_folder && within(pb, pa)) return inside(b, a);
    if (b.kind == OutputKind::new_folder && within(pa, pb)) return inside(a, b);
    const std::string linked =
        shown_a + " and " + shown_b + " (" + a.option + ", " + b.option + "): the same file, through a link";
    // Resolves the links in whatever part of each path exists, so two files not made yet are still
    // matched when one is named through a link to the other's folder.
    if (fs::weakly_canonical(pa, error) == fs::weakly_canonical(pb, error) && !error)
        return OutputProblem{linked, 1};
    // Hard links to one file have different resolved paths; device and inode tell that they are
    // the same. Both must exist for this.
    if (has_a && has_b && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return OutputProblem{linked, 1};
    return std::nullopt;
}

}  // namespace

std::optional<OutputProblem> output_problem(const std::vector<PlannedOutput>& outputs, Existing existing) {
    // What the command line gets wrong first, then what the file system refuses.
    std::vector<const PlannedOutput*> asked;
    // From here on only outputs with a path count. The pointers stay good because `outputs` is not
    // changed.
    for (const PlannedOutput& output : outputs)
        if (!output.path.empty()) asked.push_back(&output);
    // Each pair is compared once. A status 1 clash found here is passed over; the last loop finds
    // it again, after problem_with() has looked at every output by itself.
    for (std::size_t i = 0; i < asked.size(); ++i)
        for (std::size_t j = i + 1; j < asked.size(); ++j)
            if (auto problem = same_target(*asked[i], *asked[j]); problem && problem->status == 2)
                return problem;
    for (const PlannedOutput* output : asked)
        if (auto problem = problem_with(*output, existing)) return problem;
    for (std::size_t i = 0; i < asked.size(); ++i)
        for (std::size_t j = i + 1; j < asked.size(); ++j)
            if (auto problem = same_target(*asked[i], *asked[j])) return problem;
    return std::nullopt;
}

std::optional<OutputProblem> output_overwrites_input(const std::vector<PlannedOutput>& outputs,
                                                     const std::vector<PlannedInput>& inputs) {
    // Two searches: this one goes by name and folder, so it also catches an output that does not
    // exist yet; the second goes by the file itself and needs it to exist.
    for (const PlannedOutput& output : outputs) {
        if (output.path.empty()) continue;
        // Pictures are found without regard to case, the exact name first: an
        // output named as one in another case would be read in its place.
        const std::string path = without_trailing_separators(output.path);
        const std::string name = std::filesystem::path(path).filename().string();
        struct stat out_folder {};
        if (::stat(parent_of(path).c_str(), &out_folder) == 0)
            for (const PlannedInput& input : inputs) {
                struct stat in_folder {};
                const std::string input_name = input.path.filename().string();
                // "Photo.PNG" against an input "photo.png" is a match, while the very same name is
                // left to the second search. Folders are compared by device and inode, so
                // different spellings of one folder agree.
                if (same_ignoring_case(name, input_name) && name != input_name &&
                    ::stat(parent_of(input.path).c_str(), &in_folder) == 0 && in_folder.st_dev == out_folder.st_dev &&
                    in_folder.st_ino == out_folder.st_ino)
                    return OutputProblem{printable(output.path) + " (" + output.option + "): is " +
                                             shown_path(input.path) + " in another case, which this run reads",
                                         1};
            }
    }
    // Follows links on both sides. Anything but a regular file is passed over, so a device may be
    // both read and written.
    for (const PlannedOutput& output : outputs) {
        struct stat out {};
        if (output.path.empty() || output.kind != OutputKind::file || ::stat(output.path.c_str(), &out) != 0 ||
            !S_ISREG(out.st_mode))
            continue;
        for (const PlannedInput& input : inputs) {
            struct stat in {};
            if (::stat(input.path.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
                return OutputProblem{printable(output.path) + " (" + output.option + "): is " +
                                         shown_path(input.path) + ", which this run reads",
                                     1};
        }
    }
    return std::nullopt;
}

}  // namespace treize

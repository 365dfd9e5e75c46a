/*
 * Answers from a file of kept runs when one has the same key, and runs the demo headless
 * otherwise. time_scenes_once drives it: scene_time_key builds the key, read_scene_times takes the
 * file's text apart, and on a miss time_scenes supplies the spans and scene_times_text the new
 * text. Writer and reader share the heading, the check word and check_line, so a change of format
 * touches both sides. A key that cannot be made or a text that is refused comes back as an empty
 * optional or list, which leads to a fresh run.
 */
#include "apps/scene_time_cache.h"

#include <nettle/sha2.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "apps/tool_version.h"
#include "demo/demo.h"
#include "pictures/pcx.h"
#include "platform/crc.h"
#include "platform/interrupt.h"
#include "platform/user_cache.h"

namespace treize {

namespace {

// The reader wants this exact text at the start, so a new layout needs a new number here; files of
// the old one then count as holding no runs.
constexpr std::string_view file_heading = "treize scene times, layout 1\n";
constexpr std::string_view check_word = "check ";
// Far above what kept_runs lines take; a larger file is not ours.
constexpr std::size_t largest_file = 64 * 1024;

// This very program file, by its size and last change: a rebuild that keeps
// the version's words still changes what the scenes may do.
std::optional<std::string> program_identity() {
    struct stat self {};
    // stat follows the link, so size and time are those of the running program's file, not of the
    // link.
    if (::stat("/proc/self/exe", &self) != 0) return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "%lld %lld.%09ld", static_cast<long long>(self.st_size),
                  static_cast<long long>(self.st_mtim.tv_sec), static_cast<long>(self.st_mtim.tv_nsec));
    return text;
}

// Each picture the demo reads, by its name, whether it is there, its length
// and its bytes, in the order the demo reads them.
std::optional<std::string> pictures_digest(const std::filesystem::path& folder) {
    sha256_ctx digest;
    sha256_init(&digest);
    const auto add = [&digest](const void* data, std::size_t size) {
        sha256_update(&digest, size, static_cast<const std::uint8_t*>(data));
    };
    std::vector<char> block(64 * 1024);
    for (const std::string_view name : demo_pictures) {
        add(name.data(), name.size());
        const auto path = find_picture(folder, name);
        const char there = path ? 1 : 0;
        // The flag goes in for a missing picture too, so that one added or taken away changes the
        // digest.
        add(&there, 1);
        if (!path) continue;
        std::ifstream in(*path, std::ios::binary);
        if (!in) return std::nullopt;
        std::uint64_t length = 0;
        // The last block is usually short: read then fails, but gcount still tells the bytes it
        // got, and without the second test they would be left out. A picture of 100000 bytes gives
        // 65536, then 34464, then 0, which ends the loop.
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
            add(block.data(), static_cast<std::size_t>(in.gcount()));
            length += static_cast<std::uint64_t>(in.gcount());
        }
        // Tells a read error from the plain end of the file: a picture read in part must give no
        // key.
        if (in.bad()) return std::nullopt;
        add(&length, sizeof length);
    }
    std::uint8_t sum[SHA256_DIGEST_SIZE];
    sha256_digest(&digest, sizeof sum, sum);
    std::string hex;
    for (const std::uint8_t byte : sum) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

// The whole last line, newline included, for the text before it. The CRC is padded to eight
// digits, so 0x1a2b gives "check 00001a2b", and the reader can compare the line as text.
std::string check_line(std::string_view text) {
    const std::uint32_t crc = crc32_of(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    char line[32];
    std::snprintf(line, sizeof line, "%08x\n", crc);
    return std::string(check_word) + line;
}

// The spans as a run makes them: each scene after the one before it, none
// ending before it begins, the last ending after the run's start.
bool plausible(const std::array<SceneSpan, scene_count>& spans) {
    // Starting at 0 refuses a negative first beginning. Spans may touch: 0 to 5 then 5 to 9
    // passes, 0 to 5 then 4 to 9 does not. A run cut short fails as well, since the zeros of an
    // unreached scene lie before the end of the last one that ended.
    std::int64_t last_end = 0;
    for (const SceneSpan& span : spans) {
        if (span.begin_ns < last_end || span.end_ns < span.begin_ns) return false;
        last_end = span.end_ns;
    }
    return last_end > 0;
}

// "key\tb1 e1 b2 e2 ...": the spans of one run.
std::optional<TimedRun> read_run(std::string_view line) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) return std::nullopt;
    TimedRun run;
    run.key = std::string(line.substr(0, tab));
    const char* at = line.data() + tab + 1;
    const char* const end = line.data() + line.size();
    for (SceneSpan& span : run.spans) {
        for (std::int64_t* value : {&span.begin_ns, &span.end_ns}) {
            // Each number but the first has exactly one space before it. from_chars skips no
            // spaces itself, so a doubled one refuses the line.
            if (at != line.data() + tab + 1) {
                if (at == end || *at != ' ') return std::nullopt;
                ++at;
            }
            const auto [next, error] = std::from_chars(at, end, *value);
            // Also refuses a number too large for 64 bits.
            if (error != std::errc{}) return std::nullopt;
            at = next;
        }
    }
    if (at != end || !plausible(run.spans)) return std::nullopt;
    return run;
}

}  // namespace

std::optional<std::string> scene_time_key(const MachineOptions& options) {
    // Tested first, so that a run whose times cannot be kept costs no reading of the pictures.
    if (options.pace != Pace::period || (!options.seed && !options.clock_start)) return std::nullopt;
    const auto program = program_identity();
    if (!program) return std::nullopt;
    const auto pictures = pictures_digest(options.picture_folder);
    if (!pictures) return std::nullopt;
    const std::string run =
        options.seed ? "seed " + std::to_string(*options.seed) : "clock " + std::to_string(*options.clock_start);
    std::string key = "treize-tool " + std::string(tool_version()) + "; program " + *program + "; pace period; " + run +
                      "; pictures sha256 " + *pictures;
    // The version is the build's words: the key stays one line of a file.
    for (char& c : key)
        if (c == '\t' || c == '\n') c = ' ';
    return key;
}

std::string scene_times_text(const std::vector<TimedRun>& runs) {
    std::string text(file_heading);
    for (std::size_t i = 0; i < runs.size() && i < kept_runs; ++i) {
        text += runs[i].key;
        // A tab ends the key, which has spaces of its own; the numbers after the first are parted
        // by spaces, as read_run expects.
        char separator = '\t';
        for (const SceneSpan& span : runs[i].spans) {
            for (const std::int64_t value : {span.begin_ns, span.end_ns}) {
                text += separator;
                text += std::to_string(value);
                separator = ' ';
            }
        }
        text += '\n';
    }
    return text + check_line(text);
}

std::vector<TimedRun> read_scene_times(std::string_view text) {
    if (!text.starts_with(file_heading) || !text.ends_with('\n')) return {};
    // Searched from the end, since a key could hold the same word; the match must also begin a
    // line.
    const std::size_t check_at = text.rfind(check_word);
    if (check_at == std::string_view::npos || check_at == 0 || text[check_at - 1] != '\n') return {};
    const std::string_view body = text.substr(0, check_at);
    // Compares all that is left of the text, so anything after the check line refuses the file
    // too.
    if (text.substr(check_at) != check_line(body)) return {};
    std::vector<TimedRun> runs;
    std::string_view rest = body.substr(file_heading.size());
    while (!rest.empty()) {
        // Always found: the body ends in the newline tested above, so what is left is either empty
        // or ends in one.
        const std::size_t line_end = rest.find('\n');
        auto run = read_run(rest.substr(0, line_end));
        // One bad line, or one run more than kept_runs, drops the whole list and not just that
        // line.
        if (!run || runs.size() == kept_runs) return {};
        runs.push_back(std::move(*run));
        rest.remove_prefix(line_end + 1);
    }
    return runs;
}

std::optional<std::filesystem::path> scene_time_file() {
    const auto folder = user_cache_folder();
    if (!folder) return std::nullopt;
    return *folder / "scene-times";
}

std::array<SceneSpan, scene_count> time_scenes_once(const MachineOptions& options, int last,
                                                    const std::optional<std::filesystem::path>& file) {
    // Without a file no key is made, which saves hashing the pictures.
    const auto key = file ? scene_time_key(options) : std::nullopt;
    if (!key) return time_scenes(options, last);
    std::vector<TimedRun> runs;
    if (const auto text = read_cache_file(*file, largest_file)) runs = read_scene_times(*text);
    for (const TimedRun& run : runs) {
        if (run.key != *key) continue;
        // A shorter run's scenes last as the whole run's do; the ones it
        // never reaches have no times.
        auto spans = run.spans;
        // `last` counts from 1, so it is also the index of the first scene to clear: with 3,
        // indexes 0 to 2 stay.
        for (std::size_t i = static_cast<std::size_t>(last); i < spans.size(); ++i) spans[i] = SceneSpan{};
        return spans;
    }
    const auto spans = time_scenes(options, last);
    // Only a whole, uninterrupted run may be kept, as later calls with any `last` are answered
    // from it. The caller gets the spans either way.
    if (last != scene_count || !plausible(spans) || interrupt_status() != 0) return spans;
    std::erase_if(runs, [&key](const TimedRun& run) { return run.key == *key; });
    // New runs go in front, so the resize drops the one timed longest ago. A hit does not move its
    // run forward.
    runs.insert(runs.begin(), TimedRun{*key, spans});
    if (runs.size() > kept_runs) runs.resize(kept_runs);
    keep_cache_file(*file, scene_times_text(runs));
    return spans;
}

}  // namespace treize

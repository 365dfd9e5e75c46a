// The options that shape a run, and their words as the command line and the web
// page both take them, without the command-line library: scene names, seeds,
// speeds, paces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace treize {

// The options that every run command takes.
struct RunOptions {
    std::optional<std::int64_t> seed;
    std::optional<std::int64_t> clock;  // the time of day at the run's start, going on with it
    std::string pictures;
    std::string pace = "period";
    bool quiet = false;  // no "reading pictures from" line, no progress
};

// The range of --speed (and of the page's ?speed=).
inline constexpr double slowest_speed = 0.01;
inline constexpr double fastest_speed = 1000;

// 'text', in quotes, as the messages show a user's word (control characters
// escaped).
std::string in_quotes(std::string_view text);

// Which scene a user's word names: its number 1..scene_count, its routine name, the name
// without its leading verb ("fountain", "title_card"), or any part of one name
// alone ("heart_stamps"); any case. Otherwise the sentence that says why not.
struct SceneChoice {
    int number = 0;     // 0 when the word names no single scene
    std::string error;  // "is no scene; ...", "could be run_heart_stamps or ..."
};
SceneChoice choose_scene(std::string_view word);

// The one reader of whole numbers: digits alone (a minus in front when `low`
// is below 0), no plus, no spaces, no other base, and a value from `low` to
// `high` that is checked as it is read, never wrapped round; nothing otherwise.
std::optional<std::int64_t> parse_whole_number(std::string_view text, std::int64_t low, std::int64_t high);

// A seed: any whole number that a 64-bit integer holds, signed or not, as the
// signed 64 bits that the generators take modulo 2^32; nothing otherwise.
std::optional<std::int64_t> parse_seed(std::string_view text);
// Why `text` is no seed.
std::string seed_error(std::string_view text);

// Empty when `text` is a number (a whole one when `whole`) from `low` to `high`;
// otherwise "takes a number from 0.01 to 1000, not '0'".
std::string number_error(const std::string& text, double low, double high, bool whole);

// Empty when `text` names a pace; otherwise "takes period or native, not 'fast'".
std::string pace_error(std::string_view text);

// The pace that `options` names (their --pace, checked when parsed).
Pace run_pace(const RunOptions& options);

// A moment of the run, written one way wherever one is asked for: seconds
// since the run began with any number of decimals (83.2, 83.245), minutes and
// seconds (1:23.2), or a scene as --from names it with seconds after its start
// (fountain+2.5, 10+0:30; a scene alone is its start), or a refresh of the
// run (r8349). Every sum and product is checked: a moment past what 64-bit
// nanoseconds hold is refused as past the end. A moment that is a
// scene start (scene given, offset 0) is the one form the native pace takes.
// The forms a moment takes, as the help of every option that takes one and
// the refusal of a word that is none list them.
inline constexpr std::string_view moment_forms =
    "seconds (83.2), m:ss.s (1:23.2), SCENE+SECONDS (fountain+2.5), SCENE or a refresh (r8349)";

struct MomentChoice {
    std::optional<SeekTarget> target;
    std::string error;  // "takes a moment: ..., not 'x'" or why the scene is none
};
MomentChoice choose_moment(std::string_view word);

// A length of virtual time (--for): seconds or m:ss.s, more than 0.
std::optional<std::int64_t> parse_duration(std::string_view word);
std::string duration_error(std::string_view word);

// m:ss.sss (thousandths rounded to the nearest).
std::string moment_text(std::int64_t ns);

}  // namespace treize

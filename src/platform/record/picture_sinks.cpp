// The sink for each format: PNG frames here, videos and GIFs in the encoders'
// module, loaded the first time one is asked for.
#include <charconv>
#include <optional>
#include <string>

#include "platform/module.h"
#include "platform/png_writer.h"
#include "platform/record/png_frames.h"
#include "platform/record/recorder.h"

namespace treize {

namespace {

// The run the facts name, as a frame's chunks name it: nothing when they name
// no clock (a sink made without facts).
std::optional<RunFacts> run_of(const RecordingFacts& facts) {
    const bool seeded = !facts.seed.empty();
    const std::string& value = seeded ? facts.seed : facts.clock;
    RunClock clock{seeded ? "seed" : "clock"};
    const char* end = value.data() + value.size();
    if (value.empty() || std::from_chars(value.data(), end, clock.value).ptr != end) return std::nullopt;
    return RunFacts{clock, facts.pace, facts.version};
}

}  // namespace

std::unique_ptr<PictureSink> open_picture_sink(const RecordSettings& settings) {
    const TickRate rate = tick_rate_for(settings);
    if (settings.format == RecordFormat::png_folder)
        return std::make_unique<PngFrames>(settings.output, 0, settings.existing, run_of(settings.facts));
    // Videos and GIFs: the encoders' module, loaded the first time.
    using OpenEncoder = PictureSink*(const RecordSettings&, TickRate);
    const Module& module = shared_module("treize-record", "video and GIF");
    auto* open = reinterpret_cast<OpenEncoder*>(module.entry("treize_open_encoder"));
    return std::unique_ptr<PictureSink>(open(settings, rate));
}

}  // namespace treize

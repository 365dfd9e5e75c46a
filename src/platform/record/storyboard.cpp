// The storyboard's thumbnails, its sprite sheets and its WebVTT file.
#include "platform/record/storyboard.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "machine/dac.h"
#include "platform/output_error.h"
#include "platform/record/chapter_list.h"
#include "platform/record/recorder.h"
#include "platform/shown_screen.h"

namespace treize {

namespace {

// Turns the recorded refreshes into small pictures and, when the run ends, into sheets and the cue
// file that points into them. on_refresh counts every refresh and shrinks the few that fall due
// through thumbnail_of, holding the results in memory, so nothing is written while the run lasts.
// on_run_end then lays them out, with storyboard_sheets giving the file names, url_of the links
// and encode_rgb_png the bytes. Tile order ties it together: the position of a thumbnail in
// thumbnails_ gives its time, its sheet and its place there.
constexpr int sheet_tiles = sheet_columns * sheet_rows;
// One tick lasts two seconds, so refresh_shown_at_tick gives the refresh due for each thumbnail:
// 0, 140, 280 for ticks 0, 1, 2.
constexpr TickRate interval_rate{1, storyboard_interval_s};

// A sheet's name as a URL relative to the WebVTT file beside it: anything but
// letters, digits and -._~ percent-encoded.
std::string url_of(const std::string& name) {
    std::string url;
    for (const char c : name) {
        // Unsigned, because a negative char would widen to FFFFFFxx in the %02X below and no
        // longer fit the four bytes of escaped.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            std::string_view("-._~").find(c) != std::string_view::npos) {
            url += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", u);
            url += escaped;
        }
    }
    return url;
}

std::vector<std::uint8_t> encode_rgb_png(const std::vector<std::uint8_t>& pixels, int width, int height,
                                         const std::filesystem::path& shown) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first pass only counts the PNG's bytes, the second writes them into a buffer of that
    // size. A row stride of 0 means rows packed without padding, as on_run_end builds them.
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr))
        throw OutputError(shown_path(shown) + ": libpng: " + image.message);
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
        throw OutputError(shown_path(shown) + ": libpng: " + image.message);
    bytes.resize(size);
    return bytes;
}

}  // namespace

Thumbnail thumbnail_of(const Frame& screen, const Palette& dac) {
    // The mean is taken over colours: palette indexes are only labels and cannot be averaged.
    const auto rgb = expand_palette(dac);
    Thumbnail out{};
    for (int v = 0; v < thumbnail_height; ++v) {
        // In thirds of a screen row: thumbnail row v covers [5v, 5v + 5), screen row y [3y, 3y + 3).
        const int top = 5 * v, bottom = 5 * v + 5;
        for (int u = 0; u < thumbnail_width; ++u) {
            int sum[3] = {};
            for (int y = top / 3; 3 * y < bottom; ++y) {
                // The thirds of row y that lie inside this thumbnail row. For v = 1, covering [5,
                // 10), rows 1, 2 and 3 weigh 1, 3 and 1; the weights of a column always add up to
                // 5.
                const int weight = std::min(3 * y + 3, bottom) - std::max(3 * y, top);
                for (int x = 2 * u; x < 2 * u + 2; ++x) {
                    const std::size_t index = screen[static_cast<std::size_t>(y * screen_width + x)];
                    for (int c = 0; c < 3; ++c) sum[c] += weight * rgb[3 * index + static_cast<std::size_t>(c)];
                }
            }
            // Two columns of five thirds: a weight of 10 in all.
            for (int c = 0; c < 3; ++c)
                out[static_cast<std::size_t>((v * thumbnail_width + u) * 3 + c)] =
                    static_cast<std::uint8_t>((sum[c] + 5) / 10);
        }
    }
    return out;
}

std::vector<std::filesystem::path> storyboard_sheets(const std::filesystem::path& vtt, std::int64_t thumbnails) {
    std::vector<std::filesystem::path> sheets;
    const std::string stem = vtt.stem().string();
    // The k == 0 case yields one name even for no thumbnails. With 100 to a sheet, 100 thumbnails
    // need one sheet and 250 need three.
    for (std::int64_t k = 0; k == 0 || k * sheet_tiles < thumbnails; ++k) {
        std::string name = stem;
        if (k > 0) name.append("-").append(std::to_string(k + 1));
        sheets.push_back(vtt.parent_path() / name.append(".png"));
    }
    return sheets;
}

std::int64_t storyboard_thumbnails(std::int64_t length_ns) {
    constexpr std::int64_t interval_ns = storyboard_interval_s * 1'000'000'000LL;
    // Rounds up, so a started interval counts: 5 s gives 3, exactly 4 s gives 2, and 0 gives none.
    return (length_ns + interval_ns - 1) / interval_ns;
}

Storyboard::Storyboard(std::filesystem::path vtt, Existing existing) : vtt_(std::move(vtt)), existing_(existing) {}

void Storyboard::on_refresh(const MonitorSample& sample) {
    // A recording may begin late in the run, so refreshes are counted from the first one seen
    // here.
    if (!started_) {
        started_ = true;
        first_refresh_ = sample.refresh;
    }
    ++refreshes_;
    // The thumbnail at each interval's start is the refresh the monitor shows
    // then: the last that began at or before it, as a shot takes it.
    const auto next = static_cast<std::int64_t>(thumbnails_.size());
    // The number of thumbnails taken is also the next tick, so each one stored moves the target on
    // by two seconds.
    if (sample.refresh - first_refresh_ < refresh_shown_at_tick(next, interval_rate)) return;
    const ShownScreen shown = shown_screen(sample.vga);
    thumbnails_.push_back(thumbnail_of(shown.screen, shown.dac));
}

void Storyboard::on_run_end(std::int64_t, int status) {
    // A run that failed leaves nothing; one a signal stopped keeps what it has.
    if (status != 0 && status <= 128) return;
    if (thumbnails_.empty()) {
        if (status != 0) return;
        throw OutputError(shown_path(vtt_) + ": nothing recorded (the run ended before its first refresh)");
    }
    const auto count = static_cast<std::int64_t>(thumbnails_.size());
    // The length comes from all refreshes counted, not from the thumbnails, so that the last cue
    // can end with the recording.
    const double length_s = static_cast<double>(refresh_time_ns(refreshes_)) / 1e9;
    const auto sheets = storyboard_sheets(vtt_, count);
    // Sheets stay uncommitted here until all are encoded and written; committing inside the loop
    // would let an error in a later sheet leave earlier ones behind.
    std::vector<std::unique_ptr<OutputFile>> files;
    std::string cues = "WEBVTT\n";
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const std::int64_t begin = static_cast<std::int64_t>(s) * sheet_tiles;
        const std::int64_t end = std::min<std::int64_t>(count, begin + sheet_tiles);
        // A sheet with fewer than ten tiles is only as wide as they are: 3 tiles give 3 columns
        // and 1 row, 25 give 10 columns and 3 rows. It is never 0, as storyboard_sheets adds a
        // sheet only where a thumbnail remains for it.
        const int columns = static_cast<int>(std::min<std::int64_t>(sheet_columns, end - begin));
        const int rows = static_cast<int>((end - begin + columns - 1) / columns);
        const int width = columns * thumbnail_width;
        // Zero bytes leave the unused places of a last row black.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * rows * thumbnail_height * 3, 0);
        const std::string url = url_of(sheets[s].filename().string());
        for (std::int64_t k = begin; k < end; ++k) {
            // Tile 12 of a full sheet lands in column 2 of row 1, at x = 320, y = 120; the cue
            // below names the same corner.
            const int x = static_cast<int>((k - begin) % columns) * thumbnail_width;
            const int y = static_cast<int>((k - begin) / columns) * thumbnail_height;
            const Thumbnail& tile = thumbnails_[static_cast<std::size_t>(k)];
            for (int r = 0; r < thumbnail_height; ++r)
                std::copy_n(tile.begin() + r * thumbnail_width * 3, thumbnail_width * 3,
                            pixels.begin() + (static_cast<std::ptrdiff_t>(y + r) * width + x) * 3);
            const double from_s = static_cast<double>(k * storyboard_interval_s);
            // The last cue stops at the recording's end: for 5 s the cues run 0 to 2, 2 to 4 and 4
            // to 5.
            const double to_s = std::min(length_s, static_cast<double>((k + 1) * storyboard_interval_s));
            cues.append("\n").append(webvtt_time(from_s)).append(" --> ").append(webvtt_time(to_s));
            cues.append("\n").append(url).append("#xywh=").append(std::to_string(x)).append(",");
            cues.append(std::to_string(y)).append(",").append(std::to_string(thumbnail_width)).append(",");
            cues.append(std::to_string(thumbnail_height)).append("\n");
        }
        const auto bytes = encode_rgb_png(pixels, width, rows * thumbnail_height, sheets[s]);
        files.push_back(std::make_unique<OutputFile>(sheets[s], Durability::sync_each, existing_));
        files.back()->write(bytes.data(), bytes.size());
    }
    // The sheets take their names first: the cues that point into them come last.
    for (const auto& file : files) file->commit();
    OutputFile vtt(vtt_, Durability::sync_each, existing_);
    vtt.write(cues.data(), cues.size());
    vtt.commit();
}

}  // namespace treize

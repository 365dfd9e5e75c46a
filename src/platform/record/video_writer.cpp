#include "platform/record/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/dac.h"
#include "platform/output_file.h"
#include "platform/record/descriptor_io.h"

namespace treize {

namespace {

std::string av_message(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

struct FormatContextFree {
    void operator()(AVFormatContext* f) const {
        if (f) close_descriptor_io(f->pb);
        avformat_free_context(f);
    }
};
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// A DAC entry in limited-range BT.709, the form the shared file is tagged
// with: its luma as stored, its chroma (Cb, Cr) before rounding, for fitting.
struct Shared {
    std::uint8_t luma;
    std::array<float, 2> chroma;
};

std::array<Shared, 256> shared_colours(const Palette& dac) {
    std::array<Shared, 256> lookup{};
    for (int i = 0; i < 256; ++i) {
        const auto k = static_cast<std::size_t>(3 * i);
        const double r = expand_component(dac[k]) / 255.0;
        const double g = expand_component(dac[k + 1]) / 255.0;
        const double b = expand_component(dac[k + 2]) / 255.0;
        const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        lookup[static_cast<std::size_t>(i)] = {
            static_cast<std::uint8_t>(std::lround(16 + 219 * luma)),
            {static_cast<float>(128 + 224 * (b - luma) / 1.8556), static_cast<float>(128 + 224 * (r - luma) / 1.5748)}};
    }
    return lookup;
}

// Players widen a line of chroma samples to twice as many in one of two ways:
// between the samples, each sited midway between the two luma positions it
// covers (a position takes three quarters of its own sample and a quarter of
// the nearer neighbour, the ends held), or each sample repeated at both its
// positions. The line shows screen pixels, each on one or more luma
// positions. This finds the half-length line whose two widenings together
// come nearest (least squares) to the pixels: where an edge falls inside a
// sample, or the interpolation would smear an edge, the samples beside it
// lean the other way, as far as repeating them allows. (Fitted to either
// widening alone, the other loses more than this one gains.)
class ChromaFit {
public:
    // `shown[i]`: the screen pixel (column or row) at luma position i.
    explicit ChromaFit(const std::vector<int>& shown) : half_(static_cast<int>(shown.size() / 2)) {
        const auto half = static_cast<std::size_t>(half_);
        std::vector<float> diagonal(half), beside(half);
        sources_.resize(half);
        for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
            const int own = i / 2;
            const int near = std::clamp(i % 2 ? own + 1 : own - 1, 0, half_ - 1);
            const std::array<std::pair<int, float>, 2> taps =
                near == own ? std::array{std::pair{own, 1.0f}, std::pair{own, 0.0f}}
                            : std::array{std::pair{own, 0.75f}, std::pair{near, 0.25f}};
            // Interpolated: position i shows its taps.
            for (const auto& [p, wp] : taps) {
                add_source(static_cast<std::size_t>(p), shown[static_cast<std::size_t>(i)], wp);
                for (const auto& [q, wq] : taps) {
                    if (p == q) diagonal[static_cast<std::size_t>(p)] += wp * wq;
                    if (q == p + 1) beside[static_cast<std::size_t>(p)] += wp * wq;
                }
            }
        }
        // Repeated: position i shows its own sample.
        for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
            add_source(static_cast<std::size_t>(i / 2), shown[static_cast<std::size_t>(i)], 1.0f);
            diagonal[static_cast<std::size_t>(i / 2)] += 1.0f;
        }
        // The normal equations are tridiagonal and the same for every line:
        // factorised once (Thomas), solved per line.
        lower_.resize(half);
        inverse_.resize(half);
        upper_.resize(half);
        for (std::size_t k = 0; k < half; ++k) {
            lower_[k] = k > 0 ? beside[k - 1] : 0.0f;
            inverse_[k] = 1.0f / (diagonal[k] - (k > 0 ? lower_[k] * upper_[k - 1] : 0.0f));
            upper_[k] = beside[k] * inverse_[k];
        }
    }

    // Fits `count` lines side by side: pixel s of line c at pixels[s * count + c],
    // fitted sample k at half[k * count + c].
    void fit(const float* pixels, float* half, int count) const {
        for (int k = 0; k < half_; ++k) {
            float* row = half + k * count;
            std::fill(row, row + count, 0.0f);
            for (const auto& [s, w] : sources_[static_cast<std::size_t>(k)]) {
                const float* from = pixels + s * count;
                for (int c = 0; c < count; ++c) row[c] += w * from[c];
            }
            if (k > 0) {
                const float* before = row - count;
                const float lower = lower_[static_cast<std::size_t>(k)];
                for (int c = 0; c < count; ++c) row[c] -= lower * before[c];
            }
            const float inverse = inverse_[static_cast<std::size_t>(k)];
            for (int c = 0; c < count; ++c) row[c] *= inverse;
        }
        for (int k = half_ - 2; k >= 0; --k) {
            float* row = half + k * count;
            const float* after = row + count;
            const float upper = upper_[static_cast<std::size_t>(k)];
            for (int c = 0; c < count; ++c) row[c] -= upper * after[c];
        }
    }

private:
    void add_source(std::size_t k, int pixel, float weight) {
        if (weight == 0.0f) return;
        auto& list = sources_[k];
        const auto found = std::find_if(list.begin(), list.end(), [pixel](const auto& e) { return e.first == pixel; });
        if (found != list.end())
            found->second += weight;
        else
            list.emplace_back(pixel, weight);
    }

    int half_;
    // Per sample: the pixels it shows in, each with the sum of its weights there.
    std::vector<std::vector<std::pair<int, float>>> sources_;
    std::vector<float> lower_, inverse_, upper_;
};

class VideoWriter : public PictureSink {
public:
    VideoWriter(const RecordSettings& settings, TickRate rate);
    void add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) override;
    void begin_chapter(std::int64_t tick, const std::string& title) override;
    void finish(std::int64_t end_tick) override;

private:
    struct Chapter {
        std::int64_t tick;
        std::string title;
    };

    [[noreturn]] void fail(const char* what, int error) const;
    void open_encoder(const RecordSettings& settings, TickRate rate);
    void fill_archive_frame(const Frame& screen, const Palette& dac);
    void fill_mp4_frame(const Frame& screen, const Palette& dac);
    void repeat_until(std::int64_t tick);
    void encode_at(std::int64_t tick);
    void send(const AVFrame* frame);
    void write_ready_packets();
    void add_chapter(const TickChapter& chapter);
    void add_chapters(std::int64_t end_tick);

    OutputFile file_;
    std::unique_ptr<AVFormatContext, FormatContextFree> format_;
    std::unique_ptr<AVCodecContext, CodecContextFree> codec_;
    std::unique_ptr<AVFrame, FrameFree> frame_;
    RecordFormat format_kind_;
    bool mp4_ = false;
    bool constant_ = false;
    AVStream* stream_ = nullptr;
    // A packet can be written once the tick of the picture after its own is known:
    // that fixes its duration. Packets wait here in decoding order until then.
    std::deque<PacketPtr> waiting_;
    std::map<std::int64_t, std::int64_t> next_tick_;
    std::optional<std::int64_t> last_tick_;
    // The first frame at or after this tick is a key frame: a chapter starts.
    std::optional<std::int64_t> key_from_;
    std::vector<Chapter> chapters_;
    std::optional<ChromaFit> across_;
    std::optional<ChromaFit> down_;
    std::array<std::vector<float>, 4> fit_buffers_;
};

// The facts of the recording under the tag names that readers show.
void set_tags(AVDictionary** tags, const RecordingFacts& facts) {
    const std::pair<const char*, const std::string&> named[] = {
        {"title", facts.title}, {"version", facts.version}, {"seed", facts.seed},         {"clock", facts.clock},
        {"pace", facts.pace},   {"stretch", facts.stretch}, {"pictures", facts.pictures}, {"size", facts.size}};
    for (const auto& [key, value] : named)
        if (!value.empty()) av_dict_set(tags, key, value.c_str(), 0);
}

VideoWriter::VideoWriter(const RecordSettings& settings, TickRate rate)
    : file_(settings.output, Durability::sync_each, settings.existing),
      format_kind_(settings.format),
      mp4_(settings.format == RecordFormat::mp4),
      constant_(settings.constant_rate.has_value()) {
    // An MP4's index is written at the end and moved to the front: a pipe or
    // a device cannot take that.
    if (mp4_ && file_.in_place())
        throw OutputError(shown_path(settings.output) +
                          ": an MP4 must be a file (it is rewritten at the end); "
                          "record .mkv or .gif to a pipe or a device");
    const char* muxer = mp4_ ? "mp4" : settings.format == RecordFormat::webm ? "webm" : "matroska";
    AVFormatContext* format = nullptr;
    const std::string name = file_.target().string();
    int error = avformat_alloc_output_context2(&format, nullptr, muxer, name.c_str());
    if (error < 0) fail("cannot set up the container", error);
    format_.reset(format);
    // The same run gives the same bytes: fixed track and segment numbers in
    // place of random ones, and no library version in the header.
    format_->flags |= AVFMT_FLAG_BITEXACT;
    set_tags(&format_->metadata, settings.facts);
    open_encoder(settings, rate);
    for (const TickChapter& chapter : settings.chapters_ahead) add_chapter(chapter);
    if (settings.format != RecordFormat::mkv) {
        std::vector<int> columns(static_cast<std::size_t>(settings.size.width));
        for (int i = 0; i < settings.size.width; ++i) columns[i] = i * screen_width / settings.size.width;
        std::vector<int> rows(static_cast<std::size_t>(settings.size.height));
        for (int r = 0; r < settings.size.height; ++r)
            rows[r] = (screen_height * (r + 1) + settings.size.height - 1) / settings.size.height - 1;
        across_.emplace(columns);
        down_.emplace(rows);
    }

    stream_ = avformat_new_stream(format_.get(), nullptr);
    if (!stream_) fail("cannot add the video stream", AVERROR(ENOMEM));
    error = avcodec_parameters_from_context(stream_->codecpar, codec_.get());
    if (error < 0) fail("cannot describe the video stream", error);
    stream_->time_base = codec_->time_base;
    stream_->avg_frame_rate = codec_->framerate;
    stream_->r_frame_rate = codec_->framerate;
    stream_->sample_aspect_ratio = codec_->sample_aspect_ratio;

    // libavformat writes through the output's own descriptor: a path it opened
    // itself would follow whatever link sits there.
    format_->pb = open_descriptor_io(file_.descriptor(), !file_.in_place(), true);
    if (!format_->pb) fail("cannot open", AVERROR(ENOMEM));
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->io_open = reopen_for_reading;
    format_->io_close2 = close_reopened;
    AVDictionary* options = nullptr;
    // A shared file should start playing before it has all arrived; its tags
    // are kept under their own names, not only those iTunes knows.
    if (mp4_) av_dict_set(&options, "movflags", "+faststart+use_metadata_tags", 0);
    error = avformat_write_header(format_.get(), &options);
    av_dict_free(&options);
    if (error < 0) fail("cannot write the header", error);
}

void VideoWriter::fail(const char* what, int error) const {
    if (error == AVERROR(EPIPE)) {
        errno = EPIPE;
        throw OutputError(describe_errno(file_.target()));
    }
    throw OutputError(shown_path(file_.target()) + ": " + what + ": " + av_message(error));
}

void VideoWriter::open_encoder(const RecordSettings& settings, TickRate rate) {
    const bool archive = settings.format == RecordFormat::mkv;
    const bool webm = settings.format == RecordFormat::webm;
    const char* encoder = archive ? "libx264rgb" : webm ? "libvpx-vp9" : "libx264";
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (!codec)
        throw OutputError(shown_path(file_.target()) + ": this FFmpeg has no " + encoder + " encoder");
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_) fail("cannot set up the encoder", AVERROR(ENOMEM));
    AVCodecContext& c = *codec_;
    c.time_base = AVRational{static_cast<int>(rate.den), static_cast<int>(rate.num)};
    c.framerate = AVRational{static_cast<int>(rate.num), static_cast<int>(rate.den)};
    c.thread_count = 0;  // as many as the host has
    // A key frame at least every five seconds of ticks (and at every scene, see
    // begin_chapter), so that a seek in a player lands where it was aimed.
    c.gop_size = static_cast<int>((5 * rate.num + rate.den - 1) / rate.den);
    AVDictionary* options = nullptr;
    if (archive) {
        c.width = screen_width;
        c.height = screen_height;
        c.pix_fmt = AV_PIX_FMT_BGR0;
        c.sample_aspect_ratio = AVRational{5, 6};
        c.color_range = AVCOL_RANGE_JPEG;
        c.colorspace = AVCOL_SPC_RGB;
        c.color_primaries = AVCOL_PRI_BT709;
        c.color_trc = AVCOL_TRC_IEC61966_2_1;
        // Lossless H.264 in RGB: the pixel scenes change a few pixels a frame, and
        // predicted frames store just those, where an intra-only codec (FFV1)
        // stores the whole screen: for the whole demo a third of the bytes in half
        // the time.
        c.max_b_frames = 0;
        av_dict_set(&options, "qp", "0", 0);
        av_dict_set(&options, "preset", "superfast", 0);
        // Whole pixels move by whole pixels: sub-pixel search (subme) finds
        // nothing that an exact copy can use. A second reference picture pays in
        // the fountain, many of whose blocks are found in the picture before last
        // (a quarter fewer bytes there). For the whole demo on two cores: a fifth
        // less time and a sixth fewer bytes than "superfast" alone.
        av_dict_set(&options, "x264-params", "subme=0:ref=2", 0);
    } else {
        c.width = settings.size.width;
        c.height = settings.size.height;
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.sample_aspect_ratio = AVRational{1, 1};
        // Players take an untagged stream of this size for BT.709; say so and mean it.
        c.color_range = AVCOL_RANGE_MPEG;
        c.colorspace = AVCOL_SPC_BT709;
        c.color_primaries = AVCOL_PRI_BT709;
        c.color_trc = AVCOL_TRC_BT709;
        // Each chroma sample is fitted as sited midway between its two columns
        // (see ChromaFit); untagged, players take H.264's default, the left one.
        c.chroma_sample_location = AVCHROMA_LOC_CENTER;
        // Without B-frames the decoding order is the showing order: a picture's
        // long hold cannot be lent to its neighbour by the container's timing.
        c.max_b_frames = 0;
    }
    if (webm) {
        // VP9 at a constant quality, at libvpx's real-time speed: for five
        // seconds of the fountain on two cores as fast as x264's "ultrafast"
        // and 0.5 dB sharper in 5 % more bytes, where AV1 (SVT-AV1, preset 12)
        // took 20 % fewer bytes for 0.25 dB less in the same time, but
        // reorders frames and prints its own notes.
        c.bit_rate = 0;
        av_dict_set(&options, "crf", std::to_string(settings.quality).c_str(), 0);
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
    } else if (!archive) {
        // The fountain changes most of 1600 x 1200 at every refresh, and the
        // encoder's time follows its bits. "ultrafast" gets CABAC and a second
        // reference picture back (a sixth fewer bytes for an eighth more time);
        // the other presets have both. The default: bench/video_quality.sh.
        const std::string preset(settings.preset);
        av_dict_set(&options, "preset", preset.c_str(), 0);
        if (settings.preset == "ultrafast") av_dict_set(&options, "x264-params", "cabac=1:ref=2", 0);
        av_dict_set(&options, "crf", std::to_string(settings.quality).c_str(), 0);
    }
    // A scene's first frame is an IDR frame, where a player can start decoding.
    av_dict_set(&options, "forced-idr", "1", 0);
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int error = avcodec_open2(codec_.get(), codec, &options);
    av_dict_free(&options);
    if (error < 0) fail("cannot open the encoder", error);

    frame_.reset(av_frame_alloc());
    if (!frame_) fail("cannot set up a frame", AVERROR(ENOMEM));
    frame_->format = c.pix_fmt;
    frame_->width = c.width;
    frame_->height = c.height;
    frame_->sample_aspect_ratio = c.sample_aspect_ratio;
    error = av_frame_get_buffer(frame_.get(), 0);
    if (error < 0) fail("cannot set up a frame", error);
}

void VideoWriter::fill_archive_frame(const Frame& screen, const Palette& dac) {
    // 0xAARRGGBB words are the BGR0/BGRA pixel formats' bytes on a little-endian host.
    const ArgbTable lookup = argb_table(dac);
    for (int y = 0; y < screen_height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(frame_->data[0] + y * frame_->linesize[0]);
        const std::uint8_t* source = screen.data() + y * screen_width;
        for (int x = 0; x < screen_width; ++x) row[x] = lookup[source[x]];
    }
}

void VideoWriter::fill_mp4_frame(const Frame& screen, const Palette& dac) {
    const auto colours = shared_colours(dac);
    const int width = frame_->width;
    const int height = frame_->height;
    const int factor = width / screen_width;
    // Luma: each pixel repeated across, each screen row starting at output row
    // y * height / 200, rounded down (as a GIF's rows do).
    const auto screen_row = [height](int r) { return (screen_height * (r + 1) + height - 1) / height - 1; };
    std::vector<std::uint8_t> luma_rows(static_cast<std::size_t>(screen_height * width));
    for (int y = 0; y < screen_height; ++y) {
        const std::uint8_t* source = screen.data() + y * screen_width;
        std::uint8_t* luma = luma_rows.data() + y * width;
        for (int x = 0; x < screen_width; ++x) std::memset(luma + x * factor, colours[source[x]].luma, factor);
    }
    for (int r = 0; r < height; ++r)
        std::memcpy(frame_->data[0] + r * frame_->linesize[0], luma_rows.data() + screen_row(r) * width, width);
    // Chroma: fitted across each screen row, then down the fitted rows (the
    // fit of a sum of widenings across and down is the two fits in turn).
    const int half_width = width / 2;
    const int half_height = height / 2;
    // Each pass fits all its lines side by side: the screen's columns first.
    // (The buffers are kept from picture to picture: made afresh, their pages
    // cost more than the fit.)
    std::vector<float>& columns = fit_buffers_[0];
    std::vector<float>& across = fit_buffers_[1];
    std::vector<float>& rows = fit_buffers_[2];
    std::vector<float>& fitted = fit_buffers_[3];
    columns.resize(static_cast<std::size_t>(screen_width * screen_height));
    across.resize(static_cast<std::size_t>(half_width * screen_height));
    rows.resize(across.size());
    fitted.resize(static_cast<std::size_t>(half_width * half_height));
    for (int plane = 0; plane < 2; ++plane) {
        for (int y = 0; y < screen_height; ++y) {
            const std::uint8_t* source = screen.data() + y * screen_width;
            for (int x = 0; x < screen_width; ++x) columns[x * screen_height + y] = colours[source[x]].chroma[plane];
        }
        across_->fit(columns.data(), across.data(), screen_height);
        for (int k = 0; k < half_width; ++k)
            for (int y = 0; y < screen_height; ++y) rows[y * half_width + k] = across[k * screen_height + y];
        down_->fit(rows.data(), fitted.data(), half_width);
        for (int j = 0; j < half_height; ++j) {
            std::uint8_t* out = frame_->data[plane + 1] + j * frame_->linesize[plane + 1];
            const float* row = fitted.data() + j * half_width;
            for (int k = 0; k < half_width; ++k)
                out[k] = static_cast<std::uint8_t>(std::clamp(row[k], 0.0f, 255.0f) + 0.5f);
        }
    }
}

void VideoWriter::add_picture(const Frame& screen, const Palette& dac, std::int64_t tick) {
    repeat_until(tick);
    // The encoder may still hold the previous picture.
    const int error = av_frame_make_writable(frame_.get());
    if (error < 0) fail("cannot set up a frame", error);
    if (format_kind_ == RecordFormat::mkv)
        fill_archive_frame(screen, dac);
    else
        fill_mp4_frame(screen, dac);
    encode_at(tick);
}

void VideoWriter::begin_chapter(std::int64_t tick, const std::string& title) {
    chapters_.push_back({tick, title});
    key_from_ = tick;
}

// At a constant rate every tick has its frame: the picture shown goes on at
// each tick until the next one.
void VideoWriter::repeat_until(std::int64_t tick) {
    if (!constant_ || !last_tick_) return;
    for (std::int64_t t = *last_tick_ + 1; t < tick; ++t) encode_at(t);
}

void VideoWriter::encode_at(std::int64_t tick) {
    if (last_tick_) next_tick_[*last_tick_] = tick;
    last_tick_ = tick;
    frame_->pts = tick;
    const bool key = key_from_ && tick >= *key_from_;
    if (key) key_from_.reset();
    frame_->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    send(frame_.get());
}

void VideoWriter::send(const AVFrame* frame) {
    int error = avcodec_send_frame(codec_.get(), frame);
    if (error < 0) fail("cannot encode", error);
    for (;;) {
        PacketPtr packet(av_packet_alloc());
        if (!packet) fail("cannot encode", AVERROR(ENOMEM));
        error = avcodec_receive_packet(codec_.get(), packet.get());
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) break;
        if (error < 0) fail("cannot encode", error);
        waiting_.push_back(std::move(packet));
    }
    write_ready_packets();
}

void VideoWriter::write_ready_packets() {
    while (!waiting_.empty()) {
        AVPacket& packet = *waiting_.front();
        const auto next = next_tick_.find(packet.pts);
        if (next == next_tick_.end()) return;
        // Rescaled end points rather than a rescaled length, so that rounding to a
        // coarser container clock never makes the pictures drift apart.
        const AVRational from = codec_->time_base;
        const AVRational to = stream_->time_base;
        const std::int64_t start = av_rescale_q(packet.pts, from, to);
        packet.duration = av_rescale_q(next->second, from, to) - start;
        packet.pts = start;
        packet.dts = av_rescale_q(packet.dts, from, to);
        packet.stream_index = stream_->index;
        next_tick_.erase(next);
        const int error = av_write_frame(format_.get(), &packet);
        waiting_.pop_front();
        if (error < 0) fail("cannot write", error);
    }
}

void VideoWriter::add_chapter(const TickChapter& chapter) {
    if (chapter.end <= chapter.start) return;
    auto* grown =
        static_cast<AVChapter**>(av_realloc_array(format_->chapters, format_->nb_chapters + 1, sizeof(AVChapter*)));
    if (!grown) fail("cannot add a chapter", AVERROR(ENOMEM));
    format_->chapters = grown;
    auto* added = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (!added) fail("cannot add a chapter", AVERROR(ENOMEM));
    format_->chapters[format_->nb_chapters++] = added;
    added->id = static_cast<std::int64_t>(format_->nb_chapters);
    added->time_base = codec_->time_base;
    added->start = chapter.start;
    added->end = chapter.end;
    av_dict_set(&added->metadata, "title", chapter.title.c_str(), 0);
}

// Each chapter lasts until the next one, the last until the end. Matroska and
// MP4 both take chapters given before the trailer, when they write their index;
// chapters known ahead are in the header already.
void VideoWriter::add_chapters(std::int64_t end_tick) {
    if (format_->nb_chapters > 0) return;
    for (std::size_t i = 0; i < chapters_.size(); ++i)
        add_chapter(
            {chapters_[i].tick, i + 1 < chapters_.size() ? chapters_[i + 1].tick : end_tick, chapters_[i].title});
}

void VideoWriter::finish(std::int64_t end_tick) {
    repeat_until(end_tick);
    // Matroska (as muxed here) keeps no length for a block but the track's
    // default: a last picture held for seconds would end after one refresh in
    // most readers. The same picture once more at the last tick (a frame of
    // skipped blocks) holds it to the end.
    if (!mp4_ && last_tick_ && end_tick - *last_tick_ > 1) {
        const int error = av_frame_make_writable(frame_.get());
        if (error < 0) fail("cannot set up a frame", error);
        encode_at(end_tick - 1);
    }
    if (last_tick_) next_tick_[*last_tick_] = end_tick;
    send(nullptr);
    if (!waiting_.empty()) fail("cannot write", AVERROR_BUG);
    add_chapters(end_tick);
    int error = av_write_trailer(format_.get());
    if (error < 0) fail("cannot finish", error);
    avio_flush(format_->pb);
    if (format_->pb->error < 0) fail("cannot write", format_->pb->error);
    close_descriptor_io(format_->pb);
    file_.commit();
}

}  // namespace

std::unique_ptr<PictureSink> open_video_writer(const RecordSettings& settings, TickRate rate) {
    // The libraries' notes (encoder settings, second passes) are not the user's
    // business; their errors still show beside ours.
    av_log_set_level(AV_LOG_ERROR);
    return std::make_unique<VideoWriter>(settings, rate);
}

}  // namespace treize

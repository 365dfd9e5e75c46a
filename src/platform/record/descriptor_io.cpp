// libavformat's reading, writing and seeking on an open descriptor: the video
// writers' output file has no name until it is finished, so libavformat gets
// the descriptor itself instead of a path.
#include "platform/record/descriptor_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace treize {

namespace {

// The output's descriptor as libavformat sees it. Each context keeps its own
// position, so that a second one can read back what the first wrote (the MP4
// muxer's pass that moves the index to the front) without disturbing it.
struct DescriptorIo {
    int fd;
    bool seekable;
    std::int64_t position = 0;
};

int read_descriptor(void* opaque, std::uint8_t* buffer, int size) {
    auto& io = *static_cast<DescriptorIo*>(opaque);
    for (;;) {
        const ssize_t got = ::pread(io.fd, buffer, static_cast<std::size_t>(size), io.position);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return AVERROR(errno);
        if (got == 0) return AVERROR_EOF;
        io.position += got;
        return static_cast<int>(got);
    }
}

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const std::uint8_t*;
#else
using WrittenBytes = std::uint8_t*;
#endif

int write_descriptor(void* opaque, WrittenBytes buffer, int size) {
    auto& io = *static_cast<DescriptorIo*>(opaque);
    for (int done = 0; done < size;) {
        const auto left = static_cast<std::size_t>(size - done);
        const ssize_t put = io.seekable ? ::pwrite(io.fd, buffer + done, left, io.position)
                                        : ::write(io.fd, buffer + done, left);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return AVERROR(errno);
        done += static_cast<int>(put);
        io.position += put;
    }
    return size;
}

std::int64_t seek_descriptor(void* opaque, std::int64_t offset, int whence) {
    auto& io = *static_cast<DescriptorIo*>(opaque);
    struct stat st {};
    const int how = whence & ~AVSEEK_FORCE;
    if ((how == AVSEEK_SIZE || how == SEEK_END) && ::fstat(io.fd, &st) != 0) return AVERROR(errno);
    switch (how) {
    case AVSEEK_SIZE:
        return st.st_size;
    case SEEK_SET:
        io.position = offset;
        break;
    case SEEK_CUR:
        io.position += offset;
        break;
    case SEEK_END:
        io.position = st.st_size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    return io.position;
}

}  // namespace

AVIOContext* open_descriptor_io(int fd, bool seekable, bool writing) {
    constexpr int buffer_size = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(buffer_size));
    if (!buffer) return nullptr;
    auto* io = new DescriptorIo{fd, seekable};
    AVIOContext* context =
        avio_alloc_context(buffer, buffer_size, writing ? 1 : 0, io, writing ? nullptr : read_descriptor,
                           writing ? write_descriptor : nullptr, seekable ? seek_descriptor : nullptr);
    if (!context) {
        delete io;
        av_free(buffer);
    }
    return context;
}

void close_descriptor_io(AVIOContext*& context) {
    if (!context) return;
    delete static_cast<DescriptorIo*>(context->opaque);
    av_freep(&context->buffer);
    avio_context_free(&context);
}

// libavformat reopens its output only to read it back; the file has no name
// to open by, so the reading goes through the same descriptor.
int reopen_for_reading(AVFormatContext* format, AVIOContext** context, const char*, int flags,
                       AVDictionary**) {
    if ((flags & AVIO_FLAG_WRITE) || !format->pb) return AVERROR(EPERM);
    const auto& written = *static_cast<const DescriptorIo*>(format->pb->opaque);
    *context = open_descriptor_io(written.fd, written.seekable, false);
    return *context ? 0 : AVERROR(ENOMEM);
}

int close_reopened(AVFormatContext*, AVIOContext* context) {
    close_descriptor_io(context);
    return 0;
}

}  // namespace treize

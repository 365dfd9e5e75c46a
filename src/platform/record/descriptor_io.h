// libavformat's reading, writing and seeking on an open descriptor, for a
// video file that has no name to open by until it is finished.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

namespace treize {

// An I/O context on `fd` for writing or for reading it back; nullptr when out
// of memory. Each context keeps its own position.
AVIOContext* open_descriptor_io(int fd, bool seekable, bool writing);
// Frees a context of open_descriptor_io and sets it to nullptr; the descriptor stays open.
void close_descriptor_io(AVIOContext*& context);

// The io_open and io_close of a format context that writes through such a
// context: libavformat reopens its output only to read it back.
int reopen_for_reading(AVFormatContext* format, AVIOContext** context, const char*, int flags,
                       AVDictionary**);
int close_reopened(AVFormatContext*, AVIOContext* context);

}  // namespace treize

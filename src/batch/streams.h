#pragma once
// Buffered file streams on the object table.
//
// A stream reads a file through one memory buffer: the whole file when it is
// at most 1 MiB, otherwise an 8 KiB window that follows the position. The
// streams together hold at most 13 platform handles; opening a 14th closes the
// handle of the least recently used stream, which keeps its buffer and opens
// its file again, invisibly, when it needs more of it. A whole-file stream
// closes its handle as soon as the file's last byte is in memory.
//
// State record: StreamState (stream_state): the count of held handles. Each
// stream is a support::StreamObject in the object table.
// Operations:
//   stream_open    "r..." opens a file for reading; null on failure
//   stream_read    up to count bytes from the position on
//   stream_close   buffer, handle and object given back
#include "support/memory.h"

#include <cstdint>

namespace verno::batch {

using Stream = support::StreamObject;

// Stream flags (in the object header).
inline constexpr std::uint16_t STREAM_READ = 1;
inline constexpr std::uint16_t STREAM_HOLDS_HANDLE = 0x80;
inline constexpr std::uint16_t STREAM_WINDOW = 0x400;       // the buffer holds an 8 KiB window
inline constexpr std::uint16_t STREAM_HAS_BUFFER = 0x8000;

inline constexpr std::uint32_t STREAM_WHOLE_MAX = 1048576;  // largest file held whole
inline constexpr std::uint32_t STREAM_WINDOW_SIZE = 8192;
inline constexpr std::uint32_t STREAM_WINDOW_ALIGN = 4096;  // window starts are multiples of this
inline constexpr std::uint32_t STREAM_PIECE_MAX = 16384;    // largest platform read
inline constexpr std::uint32_t STREAM_SEGMENT = 65536;      // no piece crosses such a buffer boundary
inline constexpr int STREAM_HANDLE_LIMIT = 13;

// Negative results.
inline constexpr int STREAM_ENOENT = -2;    // the file does not exist
inline constexpr int STREAM_EIO = -3;       // open, read or seek failed
inline constexpr int STREAM_ENOMEM = -8;    // no buffer, or it cannot be locked
inline constexpr int STREAM_ENOTFILE = -35; // not a plain file

struct StreamState {
    int handles_held = 0;   // platform handles the streams hold, 0..STREAM_HANDLE_LIMIT
    int last_error = 0;     // why the last stream_open returned null (0 after a success)
};

extern StreamState stream_state;

// Opens `path`; mode "r..." reads. Null when the mode is not a read mode, the
// file cannot be opened, or no buffer can be had (stream_state.last_error says).
Stream* stream_open(const char* path, const char* mode);

// Copies up to `count` bytes from the position on and advances it: the bytes
// copied (fewer at the end of the file), or a negative error of a failed fill.
int stream_read(void* destination, std::uint32_t count, Stream* stream);

// Gives back the buffer, the handle if one is held, and the object. Null: nothing.
void stream_close(Stream* stream);

}  // namespace verno::batch

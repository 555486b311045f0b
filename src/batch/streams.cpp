#include "batch/streams.h"

#include "support/fs.h"
#include "support/text.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace verno::batch {

StreamState stream_state;

namespace {

using support::FsHandle;

bool holds_handle(const Stream* s) { return (s->header.flags & STREAM_HOLDS_HANDLE) != 0; }
bool in_window_mode(const Stream* s) { return (s->header.flags & STREAM_WINDOW) != 0; }

// Gives up the platform handle; the buffer and position stay.
void drop_handle(Stream* s)
{
    if (!holds_handle(s)) return;
    support::fs_close(s->handle);
    s->handle = -1;
    s->header.flags &= ~STREAM_HOLDS_HANDLE;
    --stream_state.handles_held;
    assert(stream_state.handles_held >= 0);
}

// Keeps the held handles below the limit by closing the least recently used.
void make_room_for_handle()
{
    while (stream_state.handles_held >= STREAM_HANDLE_LIMIT) {
        Stream* victim = nullptr;
        for (Stream* s = support::object_next_by_age(0); s; s = support::object_next_by_age(s->header.stamp)) {
            if (holds_handle(s)) {
                victim = s;
                break;
            }
        }
        if (!victim) return;  // the count is off; nothing to close
        drop_handle(victim);
    }
}

// Opens the stream's file (at open, and whenever a stream without a handle
// has to read). `first` takes the file's size; a reopen keeps the size the
// buffer was laid out for.
int open_platform_file(Stream* s, bool first)
{
    support::FsStatus status{};
    if (support::fs_status(s->path, &status) < 0) return STREAM_ENOENT;
    if ((status.mode & support::FS_MODE_DIRECTORY) || !(status.mode & support::FS_MODE_FILE))
        return STREAM_ENOTFILE;
    if (first) s->size = status.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(status.size);

    make_room_for_handle();
    const FsHandle h = support::fs_open(s->path, support::FS_READ | support::FS_SHARE_READ);
    if (h < 0) return h == -support::FS_ENOENT ? STREAM_ENOENT : STREAM_EIO;
    s->handle = h;
    s->header.flags |= STREAM_HOLDS_HANDLE;
    ++stream_state.handles_held;
    support::object_touch(s);
    return 0;
}

// Reads more of the file into the buffer after its filled part: as much as
// the buffer's room and the rest of the file allow, in pieces of at most
// 16 KiB that never cross a 64 KiB boundary of the buffer.
int fill(Stream* s)
{
    support::StreamBuffer& b = s->buffer;
    if (!holds_handle(s)) {
        const int rc = open_platform_file(s, false);
        if (rc < 0) return rc;
    }
    const std::uint32_t file_offset = b.window_start + b.filled;
    if (support::fs_seek(s->handle, file_offset, 0) != static_cast<std::int64_t>(file_offset)) return STREAM_EIO;

    std::uint32_t wanted = std::min(b.size - b.filled, s->size - file_offset);
    while (wanted > 0) {
        std::uint32_t piece = std::min(wanted, STREAM_PIECE_MAX);
        const std::uint32_t to_boundary = STREAM_SEGMENT - (b.filled % STREAM_SEGMENT);
        piece = std::min(piece, to_boundary);
        const int got = support::fs_read(s->handle, b.address + b.filled, piece);
        if (got < 0) return STREAM_EIO;
        b.filled += static_cast<std::uint32_t>(got);
        wanted -= static_cast<std::uint32_t>(got);
        if (static_cast<std::uint32_t>(got) < piece) break;  // a short piece ends the filling
    }
    // A whole-file stream needs its file no more once the last byte is in.
    if (!in_window_mode(s) && b.window_start + b.filled >= s->size) drop_handle(s);
    return 0;
}

// In window mode, moves the window when the position has left it.
void follow_position(Stream* s)
{
    support::StreamBuffer& b = s->buffer;
    const std::uint32_t aligned = s->position & ~(STREAM_WINDOW_ALIGN - 1);
    if (aligned >= b.window_start && aligned - b.window_start < STREAM_WINDOW_SIZE) return;
    b.window_start = std::min(aligned, s->size & ~(STREAM_WINDOW_ALIGN - 1));
    b.filled = 0;
}

// Bytes of the buffer from the position on.
std::uint32_t available(const Stream* s)
{
    const support::StreamBuffer& b = s->buffer;
    if (s->position < b.window_start) return 0;
    const std::uint32_t offset = s->position - b.window_start;
    return offset < b.filled ? b.filled - offset : 0;
}

}  // namespace

Stream* stream_open(const char* path, const char* mode)
{
    stream_state.last_error = 0;
    // Only reading is built: nothing in the system writes through a stream.
    if (!path || !mode || mode[0] != 'r') {
        stream_state.last_error = STREAM_EIO;
        return nullptr;
    }
    Stream* s = support::object_create(0);
    s->header.flags = STREAM_READ;
    s->handle = -1;
    s->path = support::mem_dup_string(path);
    if (!(support::fs_name_limits(path, nullptr, nullptr) & support::FS_LONG_NAMES))
        support::text_fold_lower(s->path, s->path);

    int rc = open_platform_file(s, true);
    if (rc == 0) {
        std::uint32_t size = s->size <= STREAM_WHOLE_MAX ? s->size : STREAM_WINDOW_SIZE;
        if (s->size > STREAM_WHOLE_MAX) s->header.flags |= STREAM_WINDOW;
        rc = support::buffer_alloc(&s->buffer, size);
        if (rc < 0 && size != STREAM_WINDOW_SIZE) {
            s->header.flags |= STREAM_WINDOW;
            rc = support::buffer_alloc(&s->buffer, STREAM_WINDOW_SIZE);
        }
        if (rc < 0) rc = STREAM_ENOMEM;
    }
    if (rc < 0) {
        stream_state.last_error = rc;
        stream_close(s);
        return nullptr;
    }
    s->header.flags |= STREAM_HAS_BUFFER;
    s->buffer.window_start = 0;
    s->buffer.filled = 0;
    return s;
}

int stream_read(void* destination, std::uint32_t count, Stream* s)
{
    if (!s || !(s->header.flags & STREAM_HAS_BUFFER)) return STREAM_EIO;
    support::object_touch(s);
    if (support::buffer_lock(&s->buffer) < 0) return STREAM_ENOMEM;

    auto* out = static_cast<unsigned char*>(destination);
    std::uint32_t copied = 0;
    int error = 0;
    while (copied < count) {
        if (in_window_mode(s)) follow_position(s);
        const std::uint32_t wanted = count - copied;
        const support::StreamBuffer& b = s->buffer;
        if (available(s) < wanted && b.window_start + b.filled < s->size) {
            error = fill(s);
            if (error < 0) break;
        }
        std::uint32_t have = std::min(available(s), wanted);
        if (have == 0) break;
        // Copy in pieces that do not cross a 64 KiB boundary of the buffer.
        while (have > 0) {
            const std::uint32_t offset = s->position - s->buffer.window_start;
            const std::uint32_t piece = std::min(have, STREAM_SEGMENT - offset % STREAM_SEGMENT);
            std::memcpy(out + copied, s->buffer.address + offset, piece);
            copied += piece;
            s->position += piece;
            have -= piece;
        }
    }
    support::buffer_unlock(&s->buffer);
    if (error < 0) return error;
    return static_cast<int>(copied);
}

void stream_close(Stream* s)
{
    if (!s) return;
    drop_handle(s);
    support::buffer_free(&s->buffer);
    s->header.flags &= ~STREAM_HAS_BUFFER;
    support::object_destroy(s);
}

}  // namespace verno::batch

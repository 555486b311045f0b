#pragma once
// Memory blocks and dynamic strings: the system's own allocator.
//
// Every dynamic text, array and record comes from here. A block carries an
// 8-byte header (size, use count, slack) right before the caller's area, so a
// text can be shared by several holders, knows its own length, and always has
// a zero byte after its last byte. Blocks are carved out of pools of 256 KiB,
// added while the platform gives memory, by a next-fit search from the rover that merges free neighbours only
// when it meets them; a request larger than a pool gets an area of its own from
// the platform, given back when the block is released.
//
// Ownership rule: whoever stores a block pointer holds a reference and gives it
// up with mem_release, writing the returned null back:  p = mem_release(p);
// A second holder takes its own reference with mem_add_ref. Null is harmless
// everywhere. Allocation never fails towards the caller: exhaustion ends the
// process in memory_error (exit code 3) after the registered cleanups ran.
//
// State record: MemoryState (one per thread, memory.cpp: the pools and the
// object table) and StopState (one per process: the cleanups, the reporter).
// Operations:
//   mem_alloc, mem_resize, mem_add_ref, mem_release, mem_length    blocks
//   mem_dup, mem_dup_string, mem_release_array                     strings, arrays
//   memory_error, memory_at_error, memory_set_reporter             the fatal stop
//   pool_alloc, pool_resize, pool_free                             pools (blocks only)
//   slot_acquire, slot_release, object_create, object_destroy,
//   object_touch, object_next_by_age                               object table
//   buffer_alloc, buffer_free, buffer_lock, buffer_unlock          stream buffers
//   MemRef, PoolAllocator                                          C++ holders
//
// No lock per block: every thread allocates from pools of its own, and a
// block must be released by the thread that allocated it. Only the cleanup
// table is shared (and locked while it changes).

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace verno::support {

// ---- Block layout --------------------------------------------------------

// Header at the start of every block; the caller's area follows it.
struct BlockHeader {
    std::uint32_t size;   // bytes of the whole block, header included; multiple of 8; 0 = end marker
    std::uint16_t use;    // holders; 0 = free (and the end marker)
    std::int16_t slack;   // size - requested length; BIG_AREA_SLACK for a block in an area of its own
};
static_assert(sizeof(BlockHeader) == 8);

inline constexpr std::uint32_t POOL_SIZE = 0x40000;          // one pool from the platform
inline constexpr int POOL_TABLE_INITIAL = 20;                // pool slots before the table first grows
inline constexpr std::uint32_t POOL_FIRST_BLOCK = 0x3FFF8;   // free block of a new pool
inline constexpr std::size_t POOL_MAX_LENGTH = 262127;       // largest length a pool block holds
inline constexpr std::int16_t BIG_AREA_SLACK = -1;           // marks a block outside the pools

// Block size for a requested length n: the area is the smallest multiple of 8
// greater than n (so it holds n + 1 bytes), plus the header.
constexpr std::size_t mem_block_size(std::size_t n) { return ((n + 8) & ~std::size_t{7}) + 8; }

// ---- Blocks and strings ----------------------------------------------------

void* mem_alloc(std::size_t n);                  // new block of length n, zeroed, use count 1
void* mem_resize(void* block, std::size_t n);    // block (maybe moved) of length n; null: mem_alloc
void* mem_add_ref(void* block);                  // one more holder; returns block
void* mem_release(void* block);                  // one holder less; frees at 0; returns null
std::size_t mem_length(const void* block);       // requested length; 0 for null
char* mem_dup(const void* bytes, std::size_t n); // copy of n bytes plus zero byte; null for null
char* mem_dup_string(const char* text);          // mem_dup of a text; null for null
int mem_release_array(void* array);              // releases every non-null slot, then the array; 0
std::uint16_t mem_use_count(const void* block);  // holders of a block; 0 for null

// Typed forms, so that  text = mem_release(text);  keeps its type.
template <class T>
T* mem_resize(T* block, std::size_t n) {
    return static_cast<T*>(mem_resize(static_cast<void*>(const_cast<std::remove_const_t<T>*>(block)), n));
}
template <class T>
T* mem_add_ref(T* block) {
    mem_add_ref(static_cast<void*>(const_cast<std::remove_const_t<T>*>(block)));
    return block;
}
template <class T>
T* mem_release(T* block) {
    mem_release(static_cast<void*>(const_cast<std::remove_const_t<T>*>(block)));
    return nullptr;
}
template <class T>
int mem_release_array(T** array) {
    return mem_release_array(static_cast<void*>(array));
}

// ---- The fatal stop --------------------------------------------------------

// memory_error codes: the cause of the stop.
inline constexpr int MEM_ERR_POOL_LIMIT = 1;     // the pool table cannot grow
inline constexpr int MEM_ERR_AREA_REFUSED = 2;   // the platform refused an area
inline constexpr int MEM_ERR_AREA_LOCK = 3;      // the area cannot be addressed
inline constexpr int MEM_ERR_ALLOC = 5;          // mem_alloc got no block
inline constexpr int MEM_ERR_RESIZE = 9;         // mem_resize got no block
inline constexpr int MEMORY_EXIT_CODE = 3;

// Runs the cleanup hooks (newest first), reports "Memory request error (%d)"
// through the reporter and ends the process with exit code 3.
[[noreturn]] void memory_error(int code);

// Cleanup run by memory_error before the process ends (e.g. the pipeline
// deletes its temporary file). At most 8; adding one twice keeps one. The hook
// must not allocate. Returns false when the table is full.
using MemoryCleanup = void (*)();
bool memory_at_error(MemoryCleanup hook);
void memory_remove_at_error(MemoryCleanup hook);

// Where the fatal message goes: by default a MessageBoxA titled
// "VERNO Error Message" on Windows, standard error elsewhere. The console
// front end installs standard error on Windows too. Null restores the default.
using MemoryReporter = void (*)(const char* text);
void memory_set_reporter(MemoryReporter reporter);
void memory_report_stderr(const char* text);   // a reporter: the text and a line end on stderr

// ---- Pools (used by the block operations) ----------------------------------

BlockHeader* pool_alloc(std::uint32_t size);                    // exactly size bytes, use 1
BlockHeader* pool_resize(BlockHeader* block, std::uint32_t size);
void pool_free(BlockHeader* block);                             // marks it free, never merges

// Figures for tests and benchmarks.
struct MemoryStats {
    int pools;                 // pools created so far
    std::size_t big_areas;     // blocks living in areas of their own
};
MemoryStats memory_stats();

// ---- Stream buffers --------------------------------------------------------

// A stream's buffer: one movable platform block (plain memory where the
// platform has none), addressed only while locked.
struct StreamBuffer {
    void* memory;               // platform handle of the movable block; null = none
    std::uint32_t size;         // bytes of the block
    std::uint32_t window_start; // file offset of the buffer's first byte (0 unless window mode)
    std::uint32_t filled;       // bytes of the buffer that hold file data
    unsigned char* address;     // locked address; null while unlocked
};

int buffer_alloc(StreamBuffer* buffer, std::uint32_t size);  // 0, or -8 (buffer left empty)
void buffer_free(StreamBuffer* buffer);                      // unlocks and frees; empty afterwards
int buffer_lock(StreamBuffer* buffer);                       // 0, or -8 (stays unlocked)
void buffer_unlock(StreamBuffer* buffer);

// ---- Object table ----------------------------------------------------------

inline constexpr std::uint16_t OBJECT_LONG = 0x100;   // object_create: the long record form

// Every object begins with these three fields.
struct ObjectHeader {
    std::uint16_t flags;   // the object's own flags (stream flags)
    std::int16_t slot;     // its slot in the object table; negative = not in the table
    std::uint16_t stamp;   // use stamp: larger = more recently used
};

// The stream record (short form). The stream layer owns the meaning of the
// fields after the header; object_destroy releases `path`.
struct StreamObject {
    ObjectHeader header;
    char* path;              // owned text
    std::intptr_t handle;    // platform file handle; valid only while the stream says it holds one
    std::uint32_t size;      // the file's size in bytes, taken at open
    std::uint32_t position;  // offset of the next byte to read
    StreamBuffer buffer;
};

// The long form adds a second buffer for a writing stream.
struct StreamObjectLong {
    StreamObject base;
    StreamBuffer write_buffer;
    std::uint32_t write_filled;  // bytes of write_buffer waiting to be written
};

int slot_acquire(std::size_t element_size);   // index >= 1 of a fresh zeroed element
void slot_release(int index);                 // negative index: nothing
void* slot_get(int index);                    // the element in a slot, or null
StreamObject* object_create(std::uint16_t flags);
void object_destroy(StreamObject* object);    // null: nothing
void object_touch(StreamObject* object);      // most recently used now
StreamObject* object_next_by_age(std::uint16_t stamp);  // smallest stamp > given; null if none
std::uint16_t object_use_counter();           // the table's use counter g

// ---- C++ holders -------------------------------------------------------------

// Holds one reference to a block: copying takes another, destruction gives it up.
template <class T = char>
class MemRef {
public:
    MemRef() = default;
    // Takes over a reference the caller already holds (e.g. from mem_alloc).
    static MemRef adopt(T* block) { MemRef r; r.block_ = block; return r; }
    // Takes a reference of its own next to the caller's.
    static MemRef share(T* block) { return adopt(mem_add_ref(block)); }

    MemRef(const MemRef& other) : block_(mem_add_ref(other.block_)) {}
    MemRef(MemRef&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    MemRef& operator=(const MemRef& other) {
        T* held = mem_add_ref(other.block_);  // before releasing: self-assignment safe
        mem_release(block_);
        block_ = held;
        return *this;
    }
    MemRef& operator=(MemRef&& other) noexcept {
        if (this != &other) {
            mem_release(block_);
            block_ = other.block_;
            other.block_ = nullptr;
        }
        return *this;
    }
    ~MemRef() { mem_release(block_); }

    T* get() const { return block_; }
    T& operator[](std::size_t i) const { return block_[i]; }
    explicit operator bool() const { return block_ != nullptr; }
    std::size_t length() const { return mem_length(block_); }
    // Hands the reference to the caller, who must release it.
    T* detach() { T* b = block_; block_ = nullptr; return b; }
    void reset(T* adopted = nullptr) { mem_release(block_); block_ = adopted; }
    // Resizes the held block; the pointer may move.
    void resize(std::size_t n) { block_ = mem_resize(block_, n); }

private:
    T* block_ = nullptr;
};

// Bytes of the pools without zero-fill, for the standard allocator adaptor.
void* mem_alloc_raw(std::size_t n);

// A standard allocator over the pools, for containers the core uses.
template <class T>
struct PoolAllocator {
    using value_type = T;
    static_assert(alignof(T) <= 8, "pool blocks are 8-byte aligned");
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / 2 / sizeof(T)) memory_error(MEM_ERR_ALLOC);
        return static_cast<T*>(mem_alloc_raw(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) { mem_release(static_cast<void*>(p)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const { return true; }
};

}  // namespace verno::support

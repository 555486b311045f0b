// Memory blocks, pools and the object table.
//
// Invariants:
//  1. A pool is a chain of blocks covering it exactly, ended by an 8-byte end
//     marker (size 0, use 0) in its last 8 bytes. (add_pool, take, pool_resize)
//  2. Every block size is a multiple of 8 and every block starts on an 8-byte
//     boundary of its pool. (mem_block_size, pool_alloc)
//  3. Freeing only clears the use count; free neighbours are merged only by a
//     search that meets them. (pool_free, merge_following)
//  4. The rover is null or a block boundary of the current pool: only a search
//     changes boundaries before it, and a search leaves the rover after its
//     result or clears it. (search_pools)
//  5. A block outside the pools carries BIG_AREA_SLACK and has its true length
//     in the BigPrefix right before its header. (big_alloc)
#include "support/memory.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <atomic>
#include <chrono>

#include "support/memory_platform.h"

namespace verno::support {

namespace {

// Before the header of a block that lives in an area of its own.
struct BigPrefix {
    std::uint64_t length;     // the length asked for
    std::uint64_t capacity;   // bytes of the caller's area (length + 1 at least)
};
static_assert(sizeof(BigPrefix) % 8 == 0);

constexpr int CLEANUP_LIMIT = 8;
constexpr std::int16_t OBJECT_TABLE_GROWTH = 4;

struct MemoryState {
    unsigned char** pools;              // in creation order; never given back (platform area)
    int pool_capacity;                  // slots of the pools table
    int pool_count;                     // pools created
    int current_pool;                   // pool of the rover
    BlockHeader* current;               // the rover; null: the next search adds a pool
    std::size_t big_areas;              // blocks living in areas of their own

    void** objects;                     // object table: pointer array of slots; slot 0 unused
    std::int16_t object_capacity;       // slots of the table
    std::uint16_t use_counter;          // g: the latest use stamp handed out
};

// Each thread has pools of its own (the batch's workers), so that no lock
// is taken per block; a block is only ever released by the thread that
// took it, and a thread's pools live as long as the process.
thread_local MemoryState state = {nullptr, 0, 0, 0, nullptr, 0, nullptr, 0, 1};

// The fatal stop is one per process, whichever thread runs out.
struct StopState {
    MemoryCleanup cleanups[CLEANUP_LIMIT];  // run by memory_error, newest first
    int cleanup_count;
    MemoryReporter reporter;            // null: the platform's default
    std::atomic<bool> stopping;         // memory_error is running
};

StopState stop = {{}, 0, nullptr, {false}};
std::mutex cleanup_lock;              // guards the cleanup table against a stop while it changes
thread_local bool stopping_here = false;  // this thread runs memory_error

BlockHeader* header_of(const void* block) {
    return const_cast<BlockHeader*>(static_cast<const BlockHeader*>(block) - 1);
}
unsigned char* area_of(BlockHeader* h) { return reinterpret_cast<unsigned char*>(h + 1); }
BlockHeader* next_block(BlockHeader* b) {
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<unsigned char*>(b) + b->size);
}
BlockHeader* first_block(int pool) { return reinterpret_cast<BlockHeader*>(state.pools[pool]); }
BigPrefix* prefix_of(BlockHeader* h) { return reinterpret_cast<BigPrefix*>(h) - 1; }
bool is_big(const BlockHeader* h) { return h->slack == BIG_AREA_SLACK; }

// ---- Pools ----

// The pool table lives outside the pools, so that it can grow while the
// platform gives memory: only real exhaustion ends a run.
void grow_pool_table() {
    const int capacity = state.pool_capacity == 0 ? POOL_TABLE_INITIAL : state.pool_capacity * 2;
    if (capacity <= state.pool_capacity) memory_error(MEM_ERR_POOL_LIMIT);
    const std::size_t bytes = static_cast<std::size_t>(capacity) * sizeof(unsigned char*);
    void* table = state.pools ? memory_platform::area_resize(state.pools, bytes) : memory_platform::area_alloc(bytes);
    if (!table) memory_error(MEM_ERR_POOL_LIMIT);
    state.pools = static_cast<unsigned char**>(table);
    state.pool_capacity = capacity;
}

void add_pool() {
    if (state.pool_count == state.pool_capacity) grow_pool_table();
    int failure = MEM_ERR_AREA_REFUSED;
    unsigned char* area = memory_platform::pool_area(&failure);
    if (!area) memory_error(failure);
    assert(reinterpret_cast<std::uintptr_t>(area) % 8 == 0);
    auto* first = reinterpret_cast<BlockHeader*>(area);
    *first = BlockHeader{POOL_FIRST_BLOCK, 0, 0};
    *reinterpret_cast<BlockHeader*>(area + POOL_FIRST_BLOCK) = BlockHeader{0, 0, 0};
    state.pools[state.pool_count] = area;
    state.current_pool = state.pool_count++;
    state.current = first;
}

// Cuts a free block to `size` and hands it out; the rest stays free after it.
void take(BlockHeader* b, std::uint32_t size) {
    assert(b->use == 0 && b->size >= size);
    std::uint32_t rest = b->size - size;
    if (rest > 0) {
        auto* tail = reinterpret_cast<BlockHeader*>(reinterpret_cast<unsigned char*>(b) + size);
        *tail = BlockHeader{rest, 0, 0};
    }
    b->size = size;
    b->use = 1;
}

// Merges b with every directly following free block; a swallowed mark moves to b.
void merge_following(BlockHeader* b, BlockHeader*& mark) {
    for (BlockHeader* n = next_block(b); n->size != 0 && n->use == 0; n = next_block(b)) {
        if (n == mark) mark = b;
        b->size += n->size;
    }
}

// One next-fit search from the rover; null when it went full circle.
BlockHeader* search_pools(std::uint32_t size) {
    BlockHeader* const start = state.current;
    BlockHeader* b = start;
    BlockHeader* mark = nullptr;
    bool met_free = false;
    for (bool moved = false;; moved = true) {
        if (moved && !met_free && b == start) return nullptr;  // every pool passed, nothing free
        if (b->size == 0) {  // end marker: the next pool in creation order
            state.current_pool = (state.current_pool + 1) % state.pool_count;
            b = first_block(state.current_pool);
            continue;
        }
        if (b->use != 0) {
            b = next_block(b);
            continue;
        }
        met_free = true;
        if (b->size < size) {
            if (!mark) {
                mark = b;
            } else if (b == mark) {
                return nullptr;  // full circle
            }
            merge_following(b, mark);
            if (b->size < size) {
                b = next_block(b);
                continue;
            }
        }
        take(b, size);
        state.current = next_block(b);
        return b;
    }
}

// ---- Areas of their own (requests larger than a pool) ----

constexpr std::size_t BIG_OVERHEAD = sizeof(BigPrefix) + sizeof(BlockHeader);

// Lengths this close to the top of the address space cannot be met at all.
constexpr std::size_t BIG_LENGTH_LIMIT = static_cast<std::size_t>(-1) / 2;

std::uint64_t big_capacity_for(std::size_t n) {
    return (static_cast<std::uint64_t>(n) + 8) & ~std::uint64_t{7};
}

BlockHeader* big_alloc(std::size_t n, int error_code) {
    if (n > BIG_LENGTH_LIMIT) memory_error(error_code);
    std::uint64_t capacity = big_capacity_for(n);
    void* area = memory_platform::area_alloc(static_cast<std::size_t>(capacity + BIG_OVERHEAD));
    if (!area) memory_error(MEM_ERR_AREA_REFUSED);
    auto* prefix = static_cast<BigPrefix*>(area);
    *prefix = BigPrefix{n, capacity};
    auto* h = reinterpret_cast<BlockHeader*>(prefix + 1);
    std::uint64_t total = capacity + BIG_OVERHEAD;
    *h = BlockHeader{static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFF8u)), 1,
                     BIG_AREA_SLACK};
    ++state.big_areas;
    return h;
}

void big_free(BlockHeader* h) {
    memory_platform::area_free(prefix_of(h));
    --state.big_areas;
}

// Grows or shrinks an area of its own to length n (one holder). Growth over
// the capacity goes by half again, so a text grown in small steps costs
// amortised constant copying.
BlockHeader* big_resize(BlockHeader* h, std::size_t n) {
    if (n > BIG_LENGTH_LIMIT) memory_error(MEM_ERR_RESIZE);
    BigPrefix* prefix = prefix_of(h);
    std::uint64_t needed = big_capacity_for(n);
    if (needed > prefix->capacity) {
        std::uint64_t capacity = std::max(needed, prefix->capacity + prefix->capacity / 2);
        capacity = (capacity + 4095) & ~std::uint64_t{4095};
        if (capacity + BIG_OVERHEAD > static_cast<std::size_t>(-1)) capacity = needed;
        void* area = memory_platform::area_resize(prefix, static_cast<std::size_t>(capacity + BIG_OVERHEAD));
        if (!area) memory_error(MEM_ERR_AREA_REFUSED);
        prefix = static_cast<BigPrefix*>(area);
        prefix->capacity = capacity;
        h = reinterpret_cast<BlockHeader*>(prefix + 1);
    }
    prefix->length = n;
    return h;
}

// A block of length n with its header set; only the area's tail is zeroed
// (so the byte at n is zero).
BlockHeader* alloc_block(std::size_t n, int error_code) {
    if (n > POOL_MAX_LENGTH) {
        BlockHeader* h = big_alloc(n, error_code);
        area_of(h)[n] = 0;
        return h;
    }
    auto size = static_cast<std::uint32_t>(mem_block_size(n));
    BlockHeader* h = pool_alloc(size);
    if (!h) memory_error(error_code);
    h->slack = static_cast<std::int16_t>(size - n);
    std::memset(area_of(h) + size - 16, 0, 8);  // the last 8 bytes hold byte n
    return h;
}

std::size_t length_of(BlockHeader* h) {
    return is_big(h) ? static_cast<std::size_t>(prefix_of(h)->length) : h->size - h->slack;
}

void free_block(BlockHeader* h) {
    if (is_big(h)) {
        big_free(h);
    } else {
        pool_free(h);
    }
}

}  // namespace

// ---- Pools ----------------------------------------------------------------------

BlockHeader* pool_alloc(std::uint32_t size) {
    assert(size >= sizeof(BlockHeader) && size % 8 == 0);
    for (;;) {
        if (!state.current) add_pool();
        if (BlockHeader* b = search_pools(size)) return b;
        state.current = nullptr;  // full circle: a new pool, a new search
    }
}

BlockHeader* pool_resize(BlockHeader* block, std::uint32_t size) {
    assert(block && block->use > 0 && !is_big(block) && size % 8 == 0);
    if (size <= block->size) {
        // Shrink in place; the rest becomes a free block after it.
        std::uint32_t rest = block->size - size;
        if (rest > 0) {
            auto* tail = reinterpret_cast<BlockHeader*>(reinterpret_cast<unsigned char*>(block) + size);
            *tail = BlockHeader{rest, 0, 0};
            block->size = size;
        }
        return block;
    }
    BlockHeader* fresh = pool_alloc(size);
    if (!fresh) return nullptr;
    std::memcpy(fresh, block, block->size);  // header included, the old size
    fresh->size = size;
    pool_free(block);
    return fresh;
}

void pool_free(BlockHeader* block) { block->use = 0; }

MemoryStats memory_stats() { return MemoryStats{state.pool_count, state.big_areas}; }

// ---- Blocks and strings ------------------------------------------------------------

void* mem_alloc(std::size_t n) {
    BlockHeader* h = alloc_block(n, MEM_ERR_ALLOC);
    std::size_t area = is_big(h) ? n + 1 : h->size - sizeof(BlockHeader);
    std::memset(area_of(h), 0, area);
    return area_of(h);
}

void* mem_alloc_raw(std::size_t n) { return area_of(alloc_block(n, MEM_ERR_ALLOC)); }

void* mem_resize(void* block, std::size_t n) {
    if (!block) return mem_alloc(n);
    BlockHeader* h = header_of(block);
    assert(h->use > 0);
    std::size_t old_length = length_of(h);

    if (h->use > 1) {
        // Shared: this holder gets its own copy; the others keep the block.
        auto* copy = static_cast<unsigned char*>(mem_alloc(n));
        std::memcpy(copy, block, std::min(old_length, n));
        --h->use;
        return copy;
    }

    const bool was_big = is_big(h);
    const bool big = n > POOL_MAX_LENGTH;
    if (was_big && big) {
        h = big_resize(h, n);
    } else if (was_big || big) {
        // Between a pool and an area of its own: move the bytes across.
        BlockHeader* moved = alloc_block(n, MEM_ERR_RESIZE);
        std::memcpy(area_of(moved), area_of(h), std::min(old_length, n));
        free_block(h);
        h = moved;
    } else {
        auto size = static_cast<std::uint32_t>(mem_block_size(n));
        if (size != h->size) {
            h = pool_resize(h, size);
            if (!h) memory_error(MEM_ERR_RESIZE);
        }
        h->slack = static_cast<std::int16_t>(size - n);
    }
    unsigned char* area = area_of(h);
    if (n > old_length) std::memset(area + old_length, 0, n - old_length);
    area[n] = 0;
    return area;
}

void* mem_add_ref(void* block) {
    if (!block) return nullptr;
    BlockHeader* h = header_of(block);
    assert(h->use > 0);
    // A count that would wrap to 0 would free a block still in use; at the top
    // it sticks, and the block is kept for good.
    if (h->use != 0xFFFF) ++h->use;
    return block;
}

void* mem_release(void* block) {
    if (!block) return nullptr;
    BlockHeader* h = header_of(block);
    assert(h->use > 0);
    if (h->use == 0xFFFF) return nullptr;  // stuck count (mem_add_ref)
    if (--h->use == 0) {
        if (is_big(h)) big_free(h);
    }
    return nullptr;
}

std::size_t mem_length(const void* block) { return block ? length_of(header_of(block)) : 0; }

std::uint16_t mem_use_count(const void* block) { return block ? header_of(block)->use : 0; }

char* mem_dup(const void* bytes, std::size_t n) {
    if (!bytes) return nullptr;
    auto* copy = static_cast<char*>(mem_alloc_raw(n));
    std::memcpy(copy, bytes, n);
    copy[n] = 0;
    return copy;
}

char* mem_dup_string(const char* text) { return text ? mem_dup(text, std::strlen(text)) : nullptr; }

int mem_release_array(void* array) {
    if (!array) return 0;
    auto** slots = static_cast<void**>(array);
    std::size_t count = mem_length(array) / sizeof(void*);
    for (std::size_t i = 0; i < count; ++i) {
        if (slots[i]) slots[i] = mem_release(slots[i]);
    }
    mem_release(array);
    return 0;
}

// ---- The fatal stop ------------------------------------------------------------------

void memory_error(int code) {
    // A cleanup that itself runs out of memory must not loop back into the
    // hooks; another thread that runs out meanwhile waits for the end the
    // first one brings, so that every cleanup finishes.
    if (!stop.stopping.exchange(true)) {
        stopping_here = true;
        for (int i = stop.cleanup_count - 1; i >= 0; --i) stop.cleanups[i]();
    } else if (!stopping_here) {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    char text[64];
    std::snprintf(text, sizeof text, "Memory request error (%d)", code);
    if (stop.reporter) {
        stop.reporter(text);
    } else {
        memory_platform::report(text);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(MEMORY_EXIT_CODE);
}

bool memory_at_error(MemoryCleanup hook) {
    if (!hook) return false;
    const std::lock_guard<std::mutex> guard(cleanup_lock);
    for (int i = 0; i < stop.cleanup_count; ++i)
        if (stop.cleanups[i] == hook) return true;
    if (stop.cleanup_count == CLEANUP_LIMIT) return false;
    stop.cleanups[stop.cleanup_count++] = hook;
    return true;
}

void memory_remove_at_error(MemoryCleanup hook) {
    const std::lock_guard<std::mutex> guard(cleanup_lock);
    for (int i = 0; i < stop.cleanup_count; ++i) {
        if (stop.cleanups[i] == hook) {
            std::memmove(&stop.cleanups[i], &stop.cleanups[i + 1],
                         sizeof(MemoryCleanup) * static_cast<std::size_t>(stop.cleanup_count - i - 1));
            --stop.cleanup_count;
            return;
        }
    }
}

void memory_set_reporter(MemoryReporter reporter) { stop.reporter = reporter; }

void memory_report_stderr(const char* text) {
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// ---- Stream buffers ---------------------------------------------------------------------

int buffer_alloc(StreamBuffer* buffer, std::uint32_t size) {
    *buffer = StreamBuffer{};
    void* memory = memory_platform::movable_alloc(size);
    if (!memory) return -8;
    buffer->memory = memory;
    buffer->size = size;
    return 0;
}

void buffer_free(StreamBuffer* buffer) {
    buffer_unlock(buffer);
    if (buffer->memory) memory_platform::movable_free(buffer->memory);
    *buffer = StreamBuffer{};
}

int buffer_lock(StreamBuffer* buffer) {
    if (buffer->address) return 0;
    if (!buffer->memory) return -8;
    void* address = memory_platform::movable_lock(buffer->memory);
    if (!address) return -8;
    buffer->address = static_cast<unsigned char*>(address);
    return 0;
}

void buffer_unlock(StreamBuffer* buffer) {
    if (!buffer->address) return;
    memory_platform::movable_unlock(buffer->memory);
    buffer->address = nullptr;
}

// ---- Object table ----------------------------------------------------------------------

int slot_acquire(std::size_t element_size) {
    for (;;) {
        for (int i = 1; i < state.object_capacity; ++i) {
            if (!state.objects[i]) {
                state.objects[i] = mem_alloc(element_size);
                return i;
            }
        }
        if (state.object_capacity > 0x7FFF - OBJECT_TABLE_GROWTH) memory_error(MEM_ERR_ALLOC);
        auto capacity = static_cast<std::int16_t>(state.object_capacity + OBJECT_TABLE_GROWTH);
        state.objects = mem_resize(state.objects, sizeof(void*) * static_cast<std::size_t>(capacity));
        state.object_capacity = capacity;  // the new slots are zero: empty
    }
}

void slot_release(int index) {
    if (index < 0 || index >= state.object_capacity) return;
    state.objects[index] = mem_release(state.objects[index]);
}

void* slot_get(int index) {
    if (index < 0 || index >= state.object_capacity) return nullptr;
    return state.objects[index];
}

StreamObject* object_create(std::uint16_t flags) {
    std::size_t size = (flags & OBJECT_LONG) ? sizeof(StreamObjectLong) : sizeof(StreamObject);
    int index = slot_acquire(size);
    auto* object = static_cast<StreamObject*>(state.objects[index]);
    object->header.slot = static_cast<std::int16_t>(index);
    return object;
}

void object_destroy(StreamObject* object) {
    if (!object) return;
    object->path = mem_release(object->path);
    slot_release(object->header.slot);  // frees the object with its slot
}

namespace {

// The counter reached 0xFFFF: halve the stamps' range, keeping their order.
void compress_stamps() {
    for (int i = 1; i < state.object_capacity; ++i) {
        auto* object = static_cast<ObjectHeader*>(state.objects[i]);
        if (!object) continue;
        std::uint16_t s = object->stamp;
        object->stamp = s > 0x7FFF ? static_cast<std::uint16_t>(s - 0x3FFF) : static_cast<std::uint16_t>(s / 2);
    }
    state.use_counter = static_cast<std::uint16_t>(state.use_counter - 0x3FFF);
}

}  // namespace

void object_touch(StreamObject* object) {
    ObjectHeader& h = object->header;
    if (h.slot < 0 || h.stamp == state.use_counter) return;
    ++state.use_counter;
    h.stamp = state.use_counter;
    if (state.use_counter == 0xFFFF) compress_stamps();
}

StreamObject* object_next_by_age(std::uint16_t stamp) {
    ObjectHeader* best = nullptr;
    for (int i = 1; i < state.object_capacity; ++i) {
        auto* object = static_cast<ObjectHeader*>(state.objects[i]);
        if (object && object->stamp > stamp && (!best || object->stamp < best->stamp)) best = object;
    }
    return reinterpret_cast<StreamObject*>(best);
}

std::uint16_t object_use_counter() { return state.use_counter; }

}  // namespace verno::support

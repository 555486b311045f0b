// Memory areas on a platform without global memory: plain heap memory. The
// movable blocks of the stream buffers are fixed; locking only yields the address.
#include <cstdio>
#include <cstdlib>

#include "support/memory.h"
#include "support/memory_platform.h"

namespace verno::support::memory_platform {

unsigned char* pool_area(int* failure) {
    void* p = std::malloc(POOL_SIZE);   // malloc aligns to at least 8
    if (!p) *failure = MEM_ERR_AREA_REFUSED;
    return static_cast<unsigned char*>(p);
}

void* area_alloc(std::size_t size) { return std::malloc(size); }

void* area_resize(void* area, std::size_t size) { return std::realloc(area, size); }

void area_free(void* area) { std::free(area); }

void* movable_alloc(std::uint32_t size) { return std::malloc(size ? size : 1); }

void movable_free(void* handle) { std::free(handle); }

void* movable_lock(void* handle) { return handle; }

void movable_unlock(void*) {}

void report(const char* text) { memory_report_stderr(text); }

}  // namespace verno::support::memory_platform

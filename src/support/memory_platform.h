#pragma once
// What the allocator asks of the platform (memory_win.cpp / memory_posix.cpp).
// Private to the memory unit.

#include <cstddef>
#include <cstdint>

namespace verno::support::memory_platform {

// One pool area of POOL_SIZE bytes, 8-byte aligned, never given back. On
// failure returns null and sets *failure to the memory_error code (2: the area
// was refused, 3: it cannot be addressed).
unsigned char* pool_area(int* failure);

// Areas of their own for requests larger than a pool; 8-byte aligned.
void* area_alloc(std::size_t size);                 // null when refused
void* area_resize(void* area, std::size_t size);    // null when refused (area kept)
void area_free(void* area);

// Movable blocks of the stream buffers (plain memory where there are none).
void* movable_alloc(std::uint32_t size);            // handle, or null
void movable_free(void* handle);
void* movable_lock(void* handle);                   // address, or null
void movable_unlock(void* handle);

// Where the fatal message goes by default.
void report(const char* text);

}  // namespace verno::support::memory_platform

// Memory areas on Windows: fixed global memory for the pools, the process heap
// for areas of their own, movable global memory for the stream buffers.
#include <windows.h>

#include "support/memory.h"
#include "support/memory_platform.h"

namespace verno::support::memory_platform {

unsigned char* pool_area(int* failure) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, POOL_SIZE);
    if (!h) {
        *failure = MEM_ERR_AREA_REFUSED;
        return nullptr;
    }
    void* p = GlobalLock(h);
    if (!p) {
        GlobalFree(h);
        *failure = MEM_ERR_AREA_LOCK;
        return nullptr;
    }
    return static_cast<unsigned char*>(p);
}

void* area_alloc(std::size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void* area_resize(void* area, std::size_t size) {
    return HeapReAlloc(GetProcessHeap(), 0, area, size);
}

void area_free(void* area) { HeapFree(GetProcessHeap(), 0, area); }

void* movable_alloc(std::uint32_t size) { return GlobalAlloc(GMEM_MOVEABLE, size ? size : 1); }

void movable_free(void* handle) { GlobalFree(static_cast<HGLOBAL>(handle)); }

void* movable_lock(void* handle) { return GlobalLock(static_cast<HGLOBAL>(handle)); }

void movable_unlock(void* handle) { GlobalUnlock(static_cast<HGLOBAL>(handle)); }

void report(const char* text) {
    MessageBoxA(nullptr, text, "VERNO Error Message", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace verno::support::memory_platform

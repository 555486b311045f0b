// The portable part of the file system layer: the error table, the
// long-names switch, the fault seam, and the operations built on others.
#include "support/fs.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace verno::support {

namespace {

// The nth matching operation fails once (fs_fail_nth).
struct NthFault {
    unsigned ops;    // FsOp bits that count
    int remaining;   // operations to go; the one reaching 0 fails
    int error;       // error number it fails with
};

struct FsState {
    bool long_names;      // directory listings report long names
    FsFaultHook hook;     // asked before every operation; null = none
    void* context;        // the hook's own data
    NthFault nth;         // data of the built-in hook
};

FsState state = {true, nullptr, nullptr, {0, 0, 0}};

// The batch's workers ask the seam at once: a hook sees one operation at a
// time, so that "the nth operation" stays one operation. Set only in tests.
std::atomic<bool> hook_set{false};
std::mutex hook_lock;

// Platform code -> error number, first match winning.
struct ErrorPair {
    unsigned short code;
    unsigned char number;
};
constexpr ErrorPair error_table[] = {
    {2, 2},    {3, 2},    {15, 2},   {18, 2},   {53, 2},   {67, 2},   {161, 2},  {206, 2},
    {10, 7},   {11, 8},   {6, 9},    {114, 9},  {130, 9},  {128, 10}, {129, 10}, {89, 11},
    {164, 11}, {215, 11}, {7, 12},   {8, 12},   {9, 12},   {1816, 12}, {5, 13},  {16, 13},
    {33, 13},  {65, 13},  {82, 13},  {83, 13},  {108, 13}, {132, 13}, {158, 13}, {167, 13},
    {80, 17},  {183, 17}, {17, 18},  {1, 22},   {12, 22},  {13, 22},  {87, 22},  {131, 22},
    {4, 24},   {112, 28}, {109, 32}, {145, 41},
};

int nth_hook(unsigned op, const char*, void* context) {
    auto* nth = static_cast<NthFault*>(context);
    if (!(nth->ops & op) || nth->remaining <= 0) return 0;
    return --nth->remaining == 0 ? -nth->error : 0;
}

}  // namespace

int fs_map_error(unsigned long platform_code) {
    for (const ErrorPair& pair : error_table) {
        if (pair.code == platform_code) return pair.number;
    }
    if (platform_code >= 19 && platform_code <= 36) return FS_EACCES;
    if (platform_code >= 188 && platform_code <= 202) return FS_ENOEXEC;
    return FS_EINVAL;
}

FsHandle fs_create(const char* path, unsigned permission) {
    int removed = fs_delete(path);
    if (removed < 0) return removed;
    unsigned mode = FS_CREATE | FS_SHARE_NONE | FS_READ_WRITE;
    if (!(permission & FS_PERM_WRITE)) mode |= FS_CREATE_READ_ONLY;
    return fs_open(path, mode);
}

int fs_status(const char* path, FsStatus* status) {
    if (std::strpbrk(path, "?*")) return -1;
    FsFind find{};
    if (fs_find_first(path, &find) != 0) return -1;
    fs_find_close(&find);
    std::uint32_t attributes = find.entry.attributes;
    auto mode = static_cast<std::uint16_t>(
        attributes & (FS_ATTR_READ_ONLY | FS_ATTR_HIDDEN | FS_ATTR_SYSTEM | FS_ATTR_DIRECTORY |
                      FS_ATTR_ARCHIVE));
    mode |= (attributes & FS_ATTR_READ_ONLY) ? FS_MODE_READ_ONLY : FS_MODE_WRITABLE;
    mode |= (attributes & FS_ATTR_DIRECTORY) ? FS_MODE_DIRECTORY : FS_MODE_FILE;
    status->mode = mode;
    status->size = find.entry.size;
    return 0;
}

void fs_set_long_names(bool on) { state.long_names = on; }

bool fs_long_names() { return state.long_names; }

void fs_set_fault_hook(FsFaultHook hook, void* context) {
    const std::lock_guard<std::mutex> guard(hook_lock);
    state.hook = hook;
    state.context = context;
    hook_set.store(hook != nullptr, std::memory_order_release);
}

void fs_fail_nth(unsigned ops, int nth, int error) {
    {
        const std::lock_guard<std::mutex> guard(hook_lock);
        state.nth = NthFault{ops, nth, error};
    }
    fs_set_fault_hook(nth_hook, &state.nth);
}

void fs_clear_faults() {
    fs_set_fault_hook(nullptr, nullptr);
    const std::lock_guard<std::mutex> guard(hook_lock);
    state.nth = NthFault{0, 0, 0};
}

namespace detail {

int fs_fault(unsigned op, const char* path) {
    if (!hook_set.load(std::memory_order_acquire)) return 0;
    const std::lock_guard<std::mutex> guard(hook_lock);
    if (!state.hook) return 0;
    int result = state.hook(op, path, state.context);
    return result < 0 ? result : 0;
}

// After a find: attributes cut to their low six bits; the long-name bit, or
// the 8.3 name in place of the name.
void fs_finish_entry(FsFind* find) {
    FsFindEntry& e = find->entry;
    e.attributes &= 0x3F;
    if (state.long_names) {
        e.attributes |= FS_ATTR_LONG_NAME;
    } else if (e.short_name[0] != 0) {
        std::memcpy(e.name, e.short_name, sizeof e.short_name);
        e.name[sizeof e.short_name - 1] = 0;
        e.short_name[0] = 0;
    }
    find->name_capacity = FS_NAME_CAPACITY;
}

}  // namespace detail

}  // namespace verno::support

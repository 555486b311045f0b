/*
 * Builds the batch state in memory from the support allocator, strips it between runs, and splits
 * a path into its starting drive and directory.
 */
#include "batch/batch_state.h"

#include "batch/filetypes.h"
#include "batch/wildcard.h"
#include "support/text.h"

#include <cstring>
#include <new>

namespace verno::batch {

BatchState* batch_state = nullptr;

// ---- Batch state ------------------------------------------------------------------

BatchState* create_batch_state()
{
    void* memory = support::mem_alloc(sizeof(BatchState));
    return new (memory) BatchState();
}

void free_batch_state(BatchState* state)
{
    if (!state) return;
    clear_search_state(state->search);
    // Placement new built the record, so its destructor is called by hand, before the memory goes
    // back.
    state->~BatchState();
    support::mem_release(static_cast<void*>(state));
}

// Levels, attribute masks, character set and the flags keep their values.
void clean_batch_state(BatchState& state)
{
    // Without the test, resize would give an empty list a null argument 0.
    if (state.arguments.size() > 1) state.arguments.resize(1);
    state.command_text.reset();
    state.entries.clear();
    state.entries.shrink_to_fit();
    state.start_drive[0] = '\0';
    state.start_directory[0] = '\0';
    state.path[0] = '\0';
    state.spec_count = 0;
    clear_search_state(state.search);
}

bool set_start_directory(BatchState& state, const char* path)
{
    char drive[START_DRIVE_SIZE] = {};
    const char* rest = path;
    if (path_rules.drives && support::is_ascii_letter(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        drive[0] = static_cast<char>(fold_upper(static_cast<unsigned char>(path[0])));
        drive[1] = ':';
        rest += 2;
    }
    const std::size_t n = std::strlen(rest);
    const bool ends_with_separator = n > 0 && rest[n - 1] == path_rules.separator;
    // An empty rest stays empty instead of becoming the root. With drives and a backslash
    // separator, "c:\src" leaves "\src": n is 4, total 5.
    const std::size_t total = n + (ends_with_separator || n == 0 ? 0 : 1);
    // The closing zero needs a place too, so a total equal to the array size is refused, before
    // anything in the state is overwritten.
    if (total >= START_DIRECTORY_SIZE) return false;
    std::memcpy(state.start_drive, drive, sizeof drive);
    std::memcpy(state.start_directory, rest, n);
    if (total > n) state.start_directory[n] = path_rules.separator;
    state.start_directory[total] = '\0';
    return true;
}

}  // namespace verno::batch

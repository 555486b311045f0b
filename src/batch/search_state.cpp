/*
 * Ends a search by emptying its record in place, so the same record can serve again.
 */
#include "batch/search_state.h"

namespace verno::batch {

// Leaves skipped_long and found as they were.
void clear_search_state(SearchState& s)
{
    s.active = false;
    s.stack.clear();
    s.exclusions.clear();
    s.spec_flags = 0;
    s.spec_drive[0] = '\0';
    s.spec_directory.reset();
    s.spec_name.reset();
    s.expanded.reset();
    s.root.reset();
    s.name_wildcard = false;
}

}  // namespace verno::batch

// Formatter state: the directive stack's block.
#include "engine/state.h"

#include "support/memory.h"

namespace verno::engine {

void init_directives(FormatterState& s)
{
    // Gives back the blocks of an earlier run first, since the assignment below would otherwise
    // lose the only pointer to them.
    release_directives(s);
    s.directives.entries = static_cast<DirectiveEntry*>(
        support::mem_alloc(sizeof(DirectiveEntry) * DIRECTIVE_STACK_STEP));
    s.directives.capacity = DIRECTIVE_STACK_STEP;
    s.directives.count = 0;
}

void release_directives(FormatterState& s)
{
    DirectiveStack& d = s.directives;
    // Runs to capacity, not count: closed entries above the top still own blocks.
    for (std::int32_t i = 0; i < d.capacity && d.entries; ++i)
        d.entries[i].saved_levels = support::mem_release(d.entries[i].saved_levels);
    d.entries = support::mem_release(d.entries);
    d.count = 0;
    // With capacity 0, a repeated release frees no entry twice.
    d.capacity = 0;
}

}  // namespace verno::engine

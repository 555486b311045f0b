// Level stack. Every change of depth happens here and in the inline steps of levels.h.
#include "engine/levels.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "support/memory.h"

namespace verno::engine {

namespace {

// The block may move when it grows, so a Level reference or pointer taken earlier is stale
// afterwards. A null block with capacity 0 starts at 8 entries; needing 9 with capacity 8 gives
// 16.
void grow_to(Level** block, std::int32_t* capacity, std::int32_t needed)
{
    if (needed <= *capacity) return;
    // Doubling, so that deep nesting leaves few freed blocks behind.
    std::int32_t c = *capacity < LEVEL_STACK_STEP ? LEVEL_STACK_STEP : *capacity;
    while (c < needed) c *= 2;
    // mem_resize never fails towards the caller: exhaustion ends the program.
    *block = support::mem_resize(*block, static_cast<std::size_t>(c) * sizeof(Level));
    *capacity = c;
}

}  // namespace

void init_levels(LevelStack& s, std::int32_t file_level)
{
    assert(file_level >= 0 && file_level < LEVEL_STACK_STEP);
    s.levels = support::mem_release(s.levels);
    s.capacity = 0;
    grow_to(&s.levels, &s.capacity, LEVEL_STACK_STEP);
    std::fill_n(s.levels, LEVEL_STACK_STEP, Level{});
    s.file_level = file_level;
    s.depth = file_level;
    s.top = s.levels + file_level;
}

void release_levels(LevelStack& s)
{
    s.levels = support::mem_release(s.levels);
    s.capacity = 0;
    s.depth = s.file_level;
    s.top = nullptr;
}

void grow_levels(LevelStack& s, std::int32_t more)
{
    grow_to(&s.levels, &s.capacity, s.depth + 1 + more);
    s.top = s.levels + s.depth;
}

// The depth is not stored with the copy; the caller must keep it for restore_levels.
void copy_levels(const LevelStack& s, Level** copy, std::int32_t* copy_capacity)
{
    grow_to(copy, copy_capacity, s.depth + 1);
    std::memcpy(*copy, s.levels, sizeof(Level) * static_cast<std::size_t>(s.depth + 1));
}

void restore_levels(LevelStack& s, const Level* copy, std::int32_t depth)
{
    assert(copy && depth >= 0);
    grow_to(&s.levels, &s.capacity, depth + 1);
    std::memcpy(s.levels, copy, sizeof(Level) * static_cast<std::size_t>(depth + 1));
    s.depth = depth;
    s.top = s.levels + depth;
}

void reset_to_single_level(LevelStack& s, const Level& level)
{
    s.depth = s.file_level;
    s.top = s.levels + s.depth;
    *s.top = level;
}

}  // namespace verno::engine

/*
 * Exercises the pool allocator from its size arithmetic up to what is built on it: shared blocks,
 * reference holders, a standard allocator, lockable buffers and the table of stream objects. Many
 * tests look at the block header in front of the data, or compare memory_stats() before and after
 * a step. Pools, the object table and the cleanup list outlive a single test, so counts are taken
 * relative to a starting value and objects are given back at the end. Stops that end the process
 * run in a child process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/memory.h"

using namespace verno::support;

namespace {

// The header lies directly in front of the data, so one step back from the data pointer reaches
// it. Tests keep this pointer past a release to see the use count fall to 0, which they do with
// small pool blocks.
BlockHeader* header(void* block) { return static_cast<BlockHeader*>(block) - 1; }

}  // namespace

// A block holds 8 header bytes, the data and one terminating zero, rounded up to a multiple of 8.
// Length 7 gives 8 + 7 + 1 = 16, while length 8 gives 17 and so 24. The exact length must be kept
// as well, since 0 and 7 share one block size. The longest pool request fills POOL_FIRST_BLOCK
// exactly.
TEST(MemoryBlocks, BlockSizeAndLengthFollowTheArithmetic) {
    struct Case {
        std::size_t length, block_size;
    };
    const Case cases[] = {{0, 16}, {7, 16}, {8, 24}, {15, 24}, {16, 32}, {256, 272},
                          {POOL_MAX_LENGTH, POOL_FIRST_BLOCK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(mem_block_size(c.length), c.block_size);
        void* b = mem_alloc(c.length);
        EXPECT_EQ(header(b)->size, c.block_size);
        EXPECT_EQ(header(b)->use, 1);
        EXPECT_EQ(mem_length(b), c.length);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u);
        const auto* bytes = static_cast<const unsigned char*>(b);
        // Checks the padding and the terminator as well as the requested bytes, as a block reused
        // after a release must be zero throughout.
        for (std::size_t i = 0; i < c.block_size - 8; ++i) ASSERT_EQ(bytes[i], 0) << i;
        EXPECT_EQ(mem_release(b), nullptr);
    }
}

TEST(MemoryBlocks, NullIsHarmlessEverywhere) {
    EXPECT_EQ(mem_release(static_cast<void*>(nullptr)), nullptr);
    EXPECT_EQ(mem_length(nullptr), 0u);
    // A null source gives null even with a length of 5, not a block of five zeros.
    EXPECT_EQ(mem_dup(nullptr, 5), nullptr);
    EXPECT_EQ(mem_dup_string(nullptr), nullptr);
    EXPECT_EQ(mem_add_ref(static_cast<char*>(nullptr)), nullptr);
    EXPECT_EQ(mem_release_array(static_cast<void*>(nullptr)), 0);
    // Resizing null acts as a fresh allocation.
    char* grown = mem_resize(static_cast<char*>(nullptr), 3);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(mem_length(grown), 3u);
    mem_release(grown);
}

TEST(MemoryStrings, DuplicatesEndWithAZeroByte) {
    // An empty text still gets a real block, which has to be released, and its length of 0 is
    // distinct from having no block.
    char* empty = mem_dup_string("");
    EXPECT_EQ(mem_length(empty), 0u);
    EXPECT_EQ(empty[0], 0);
    char* text = mem_dup_string("hello, world");
    EXPECT_EQ(mem_length(text), 12u);
    EXPECT_STREQ(text, "hello, world");
    // A range with zero bytes inside keeps them and still ends in one.
    char* bytes = mem_dup("a\0b\0c", 5);
    EXPECT_EQ(mem_length(bytes), 5u);
    // Six bytes are compared: the five of the range and the terminator added after them.
    EXPECT_EQ(std::memcmp(bytes, "a\0b\0c\0", 6), 0);
    // Release returns null, so assigning the result clears the holder's pointer in the same
    // statement.
    empty = mem_release(empty);
    text = mem_release(text);
    bytes = mem_release(bytes);
    EXPECT_EQ(text, nullptr);
}

TEST(MemoryStrings, ResizeKeepsTextAndZeroFillsOrCuts) {
    char* t = mem_dup_string("abcdefgh");      // 8: block of 24
    t = mem_resize(t, 40);                      // grows into another block
    EXPECT_EQ(mem_length(t), 40u);
    EXPECT_STREQ(t, "abcdefgh");
    // The bound is inclusive because t[40] is the terminator behind the 40 bytes.
    for (int i = 8; i <= 40; ++i) ASSERT_EQ(t[i], 0) << i;
    // Overwrites the zeros so that stale bytes would be noticed when the block is cut and grown
    // again below.
    std::memset(t, 'x', 40);
    t = mem_resize(t, 3);                       // shrinks in place
    EXPECT_EQ(mem_length(t), 3u);
    EXPECT_STREQ(t, "xxx");
    t = mem_resize(t, 6);                       // same block size: bytes 3..6 become zero again
    // Lengths 3 and 6 both need a 16-byte block, so nothing moves; bytes 3 to 5 and the terminator
    // at 6 must still not show the old x's.
    EXPECT_EQ(std::memcmp(t, "xxx\0\0\0\0", 7), 0);
    mem_release(t);
}

TEST(MemoryStrings, ResizeOfASharedBlockLeavesTheOtherHolderAlone) {
    char* first = mem_dup_string("shared text");
    char* second = mem_add_ref(first);
    EXPECT_EQ(mem_use_count(first), 2);
    // Resizing a shared block copies it and gives up one reference to the old one: the count of 2
    // becomes 1 on each side. The caller must go on with the returned pointer.
    second = mem_resize(second, 6);
    ASSERT_NE(second, first);
    EXPECT_STREQ(first, "shared text");
    EXPECT_STREQ(second, "shared");
    EXPECT_EQ(mem_use_count(first), 1);
    EXPECT_EQ(mem_use_count(second), 1);
    // The headers are fetched now because the releases below set both data pointers to null.
    BlockHeader* h1 = header(first);
    BlockHeader* h2 = header(second);
    first = mem_release(first);
    second = mem_release(second);
    EXPECT_EQ(h1->use, 0);   // both blocks are free now
    EXPECT_EQ(h2->use, 0);
}

TEST(MemoryStrings, ReleaseArrayReleasesEverySlot) {
    // Fresh blocks are zero-filled, so slots 1 and 3 are null. Releasing the array must step over
    // the null in slot 1 and still reach slot 2.
    auto** array = static_cast<char**>(mem_alloc(4 * sizeof(char*)));
    array[0] = mem_dup_string("zero");
    array[2] = mem_dup_string("two");
    char* kept = mem_add_ref(array[2]);
    BlockHeader* zero = header(array[0]);
    EXPECT_EQ(mem_release_array(array), 0);
    EXPECT_EQ(zero->use, 0);
    EXPECT_EQ(mem_use_count(kept), 1);   // the other holder still has it
    EXPECT_STREQ(kept, "two");
    mem_release(kept);
}

TEST(MemoryPools, MergedFreeNeighboursMeetARequestWithoutANewPool) {
    // Use up every free byte: small blocks until a pool is added, then the rest
    // of that pool in one block. Afterwards only merged neighbours can help.
    std::vector<void*> filler;
    // The loop below ends on the filler that made the pool count rise, so that filler is the first
    // block of a new pool.
    const int before = memory_stats().pools;
    do {
        filler.push_back(mem_alloc(8));   // 24-byte blocks
    } while (memory_stats().pools == before);
    // The last filler opened the new pool; three neighbours follow it.
    void* neighbours[3];
    for (void*& n : neighbours) n = mem_alloc(8);
    // The merge below needs the blocks side by side, 24 bytes apart, so the layout is asserted
    // before anything builds on it.
    ASSERT_EQ(static_cast<char*>(filler.back()) + 24, neighbours[0]);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(static_cast<char*>(neighbours[i]) + 24, neighbours[i + 1]);
    }
    // What is left of the pool after the last filler and the three neighbours, 24 bytes each.
    std::uint32_t tail = POOL_FIRST_BLOCK - 24 - 3 * 24;
    // Asking for tail - 16 bytes adds 8 for the header and 1 for the terminator, which rounds up
    // to exactly tail and leaves no gap at the end of the pool.
    void* rest = mem_alloc(tail - 16);
    ASSERT_EQ(header(rest)->size, tail);
    int pools = memory_stats().pools;

    // Saved because the release loop overwrites the array with nulls.
    void* first_neighbour = neighbours[0];
    for (void*& n : neighbours) n = mem_release(n);
    void* wide = mem_alloc(60);   // 72 bytes: only the three merged 24-byte blocks hold it
    EXPECT_EQ(memory_stats().pools, pools);
    // The same address and no new pool show that the three freed blocks became one: 3 * 24 = 72,
    // and 60 + 9 = 69 rounds up to 72.
    EXPECT_EQ(wide, first_neighbour);
    EXPECT_EQ(header(wide)->size, 72u);
    EXPECT_EQ(mem_length(wide), 60u);

    mem_release(wide);
    mem_release(rest);
    for (void* f : filler) mem_release(f);
}

TEST(MemoryPools, ShrinkInPlaceLeavesAFreeBlockBehind) {
    auto* b = static_cast<char*>(mem_alloc(100));   // 112
    BlockHeader* h = header(b);
    char* same = mem_resize(b, 20);                 // 32
    EXPECT_EQ(same, b);
    EXPECT_EQ(h->size, 32u);
    // The next header starts where the shrunken block ends. Of the 112 bytes 32 stay in use, and
    // the other 80 must form a valid free block.
    auto* after = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(h) + 32);
    EXPECT_EQ(after->size, 80u);
    EXPECT_EQ(after->use, 0);
    mem_release(same);
}

// The mend: a request larger than a pool gets an area of its own.
TEST(MemoryPools, RequestLargerThanAPoolGetsItsOwnArea) {
    MemoryStats before = memory_stats();
    const std::size_t big = 3 * 1024 * 1024;
    auto* b = static_cast<unsigned char*>(mem_alloc(big));
    EXPECT_EQ(memory_stats().pools, before.pools);
    EXPECT_EQ(memory_stats().big_areas, before.big_areas + 1);
    EXPECT_EQ(mem_length(b), big);
    EXPECT_EQ(b[0], 0);
    // The byte behind the data is the terminator, which a large area has as well.
    EXPECT_EQ(b[big], 0);
    std::memset(b, 'q', big);

    // Grows in small steps (as a long line's text does) and keeps its bytes.
    for (std::size_t n = big + 16; n < big + 4096; n += 16) b = mem_resize(b, n);
    // The loop stops below big + 4096, so its last step is 16 short of that.
    EXPECT_EQ(mem_length(b), big + 4096 - 16);
    EXPECT_EQ(b[big - 1], 'q');
    // This byte was the terminator and is now the first byte gained by growing, so it must still
    // be zero.
    EXPECT_EQ(b[big], 0);

    // Shared, then copied on resize: both holders keep their own.
    unsigned char* other = mem_add_ref(b);
    other = mem_resize(other, big / 2);
    EXPECT_NE(other, b);
    EXPECT_EQ(other[big / 2 - 1], 'q');
    EXPECT_EQ(other[big / 2], 0);
    // One area for b and one for the copy: half of 3 MiB is still too large for a pool.
    EXPECT_EQ(memory_stats().big_areas, before.big_areas + 2);
    other = mem_release(other);

    // Back below the pool limit: into a pool block, the area given back.
    b = mem_resize(b, 100);
    EXPECT_EQ(memory_stats().big_areas, before.big_areas);
    EXPECT_EQ(mem_length(b), 100u);
    EXPECT_EQ(b[99], 'q');
    EXPECT_EQ(b[100], 0);
    b = mem_resize(b, POOL_MAX_LENGTH + 1);   // and out again
    EXPECT_EQ(memory_stats().big_areas, before.big_areas + 1);
    EXPECT_EQ(b[99], 'q');
    EXPECT_EQ(b[100], 0);
    // With a length one above the limit, this index is the last data byte and not the terminator.
    EXPECT_EQ(b[POOL_MAX_LENGTH], 0);
    b = mem_release(b);
    EXPECT_EQ(memory_stats().big_areas, before.big_areas);
}

TEST(MemoryHolders, MemRefCopiesTakeReferencesAndDestructionReleases) {
    char* raw = mem_dup_string("held");
    BlockHeader* h = header(raw);
    {
        // adopt takes over the reference that mem_dup_string handed out, so the count stays at 1
        // and raw must not be released separately.
        MemRef<char> a = MemRef<char>::adopt(raw);
        EXPECT_EQ(h->use, 1);
        MemRef<char> b = a;
        EXPECT_EQ(h->use, 2);
        MemRef<char> c = std::move(b);
        EXPECT_EQ(h->use, 2);
        // A move hands the reference over without counting it and leaves the source empty.
        EXPECT_FALSE(b);
        c = c;  // self-assignment keeps the reference
        EXPECT_EQ(h->use, 2);
        EXPECT_STREQ(c.get(), "held");
        EXPECT_EQ(c.length(), 4u);
        c.resize(10);   // shared: c gets its own copy
        // The old block is now held by a alone, so leaving the scope brings its count to 0.
        EXPECT_EQ(h->use, 1);
        EXPECT_STREQ(c.get(), "held");
    }
    EXPECT_EQ(h->use, 0);
}

TEST(MemoryHolders, StandardContainersRunOnThePools) {
    std::vector<int, PoolAllocator<int>> numbers;
    for (int i = 0; i < 100000; ++i) numbers.push_back(i);   // passes the pool limit as well
    long long sum = 0;
    for (int n : numbers) sum += n;
    EXPECT_EQ(sum, 4999950000LL);
    // A thousand characters do not fit inside the string object itself, so the allocator is really
    // used.
    std::basic_string<char, std::char_traits<char>, PoolAllocator<char>> s(1000, 'x');
    s += "end";
    EXPECT_EQ(s.size(), 1003u);
}

TEST(MemoryBuffers, LockGivesAnAddressUntilUnlocked) {
    StreamBuffer buffer{};
    EXPECT_EQ(buffer_lock(&buffer), -8);   // no memory yet
    // Allocation does not give an address; that is there only between lock and unlock.
    ASSERT_EQ(buffer_alloc(&buffer, 8192), 0);
    EXPECT_EQ(buffer.size, 8192u);
    EXPECT_EQ(buffer.address, nullptr);
    ASSERT_EQ(buffer_lock(&buffer), 0);
    ASSERT_NE(buffer.address, nullptr);
    unsigned char* first = buffer.address;
    EXPECT_EQ(buffer_lock(&buffer), 0);    // already locked: unchanged
    EXPECT_EQ(buffer.address, first);
    std::memset(buffer.address, 7, 8192);
    buffer_unlock(&buffer);
    // Locks are not counted: one unlock ends the lock although lock was called twice, so nested
    // users cannot rely on the address.
    EXPECT_EQ(buffer.address, nullptr);
    buffer_unlock(&buffer);                // unlocked: nothing
    ASSERT_EQ(buffer_lock(&buffer), 0);
    EXPECT_EQ(buffer.address[8191], 7);    // the content survives unlocking
    // The buffer is still locked here; freeing it must clear the address along with the memory.
    buffer_free(&buffer);
    EXPECT_EQ(buffer.memory, nullptr);
    EXPECT_EQ(buffer.address, nullptr);
}

namespace {

// Walks the table by stamp: 0 starts at the oldest use, and each object's stamp is the key to the
// next one, until null ends the walk.
std::vector<StreamObject*> by_age() {
    std::vector<StreamObject*> order;
    for (StreamObject* o = object_next_by_age(0); o; o = object_next_by_age(o->header.stamp))
        order.push_back(o);
    return order;
}

}  // namespace

TEST(ObjectTable, SlotsStartAtOneAndTheTableGrowsByFour) {
    std::vector<StreamObject*> objects;
    // Nine objects need more than two steps of four, so the table grows while earlier slots are in
    // use and must still find their objects.
    for (int i = 0; i < 9; ++i) objects.push_back(object_create(0));
    for (StreamObject* o : objects) {
        EXPECT_GE(o->header.slot, 1);
        EXPECT_EQ(slot_get(o->header.slot), o);
    }
    EXPECT_EQ(slot_get(0), nullptr);
    // A freed slot is the first one handed out again.
    int freed = objects[2]->header.slot;
    object_destroy(objects[2]);
    EXPECT_EQ(slot_get(freed), nullptr);
    objects[2] = object_create(OBJECT_LONG);
    EXPECT_EQ(objects[2]->header.slot, freed);
    EXPECT_EQ(mem_length(objects[2]), sizeof(StreamObjectLong));
    EXPECT_EQ(mem_length(objects[0]), sizeof(StreamObject));
    // The test keeps no pointer to this text and does not release it; it goes with the object.
    objects[0]->path = mem_dup_string("owned path");
    for (StreamObject* o : objects) object_destroy(o);
    // Null and slot -1 must be accepted quietly; there is no result to check.
    object_destroy(nullptr);
    slot_release(-1);
}

TEST(ObjectTable, NextByAgeVisitsLeastRecentlyUsedFirst) {
    StreamObject* first = object_create(0);
    StreamObject* second = object_create(0);
    StreamObject* third = object_create(0);
    object_touch(first);
    object_touch(second);
    object_touch(third);
    // The list must match exactly, so objects left in the table by an earlier test would break
    // this.
    EXPECT_EQ(by_age(), (std::vector<StreamObject*>{first, second, third}));
    object_touch(first);
    EXPECT_EQ(by_age(), (std::vector<StreamObject*>{second, third, first}));
    // Touching the latest object again does not use up a stamp, which spares the 16-bit counter.
    std::uint16_t stamp = first->header.stamp;
    object_touch(first);   // already the latest: unchanged
    EXPECT_EQ(first->header.stamp, stamp);
    // An object outside the table is left alone.
    StreamObject loose{};
    loose.header.slot = -1;
    object_touch(&loose);
    EXPECT_EQ(loose.header.stamp, 0);
    object_destroy(first);
    object_destroy(second);
    object_destroy(third);
}

TEST(ObjectTable, CounterAtTheTopCompressesStampsInOrder) {
    StreamObject* a = object_create(0);
    StreamObject* b = object_create(0);
    StreamObject* c = object_create(0);
    object_touch(a);
    object_touch(b);
    // Alternate c with b until the counter is one below the top.
    while (object_use_counter() != 0xFFFE) object_touch(object_use_counter() % 2 ? c : b);
    // At 0xFFFE the counter is even, so c was touched last, when it stood at the odd 0xFFFD; b got
    // its stamp one step earlier.
    StreamObject* latest = object_use_counter() % 2 ? b : c;   // holds 0xFFFE
    StreamObject* older = latest == b ? c : b;                 // holds 0xFFFD
    std::uint16_t a_stamp = a->header.stamp;
    object_touch(a);   // 0xFFFF: compress
    EXPECT_EQ(object_use_counter(), 0xC000);
    EXPECT_EQ(a->header.stamp, 0xC000);
    // Compression takes 0x3FFF off: 0xFFFE becomes 0xBFFF and 0xFFFD becomes 0xBFFE, while the
    // object just touched gets 0xC000. Order by age is kept and there is room to count on.
    EXPECT_EQ(latest->header.stamp, 0xFFFE - 0x3FFF);
    EXPECT_EQ(older->header.stamp, 0xFFFD - 0x3FFF);
    // Confirms that a really was long unused before the touch that moved it to the end.
    EXPECT_LT(a_stamp, 0x8000);
    EXPECT_EQ(by_age(), (std::vector<StreamObject*>{older, latest, a}));
    object_destroy(a);
    object_destroy(b);
    object_destroy(c);
}

// ---- The fatal stop (each in a child process) ----

// Deep nesting keeps many small blocks alive at once: the pools must not stop
// at a fixed count while the platform still gives memory.
TEST(MemoryPools, PoolsGrowPastTheFirstTableWhileMemoryLasts) {
    // A block of POOL_MAX_LENGTH fills a whole pool, so holding such blocks pushes the pool count
    // past the first table quickly.
    const int before = memory_stats().pools;
    std::vector<void*> held;
    while (memory_stats().pools < before + 3 * POOL_TABLE_INITIAL) held.push_back(mem_alloc(POOL_MAX_LENGTH));
    std::vector<char*> small;
    for (int i = 0; i < 50000; ++i) small.push_back(mem_dup_string("nested"));
    // Reads every text back while all are alive, which would reveal blocks that overlap or were
    // lost as the table grew.
    for (char* s : small) EXPECT_STREQ(s, "nested");
    for (char*& s : small) s = mem_release(s);
    for (void*& p : held) p = mem_release(p);
}

TEST(MemoryErrorDeathTest, ReportsTheCodeAndExitsWithThree) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The reporter is set inside the statement because only the child needs it. The exit code is 3
    // for each error, and the number in the message tells the cause.
    EXPECT_EXIT(
        {
            memory_set_reporter(memory_report_stderr);
            memory_error(MEM_ERR_RESIZE);
        },
        testing::ExitedWithCode(3), "^Memory request error \\(9\\)");
}

// The request is so close to the top of size_t that adding 9 bytes for header and terminator wraps
// round to 5. Without a check ahead of the sum, it would pass as a tiny block.
TEST(MemoryErrorDeathTest, ARequestNoAreaCanHoldEndsWithCodeFive) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            memory_set_reporter(memory_report_stderr);
            mem_alloc(static_cast<std::size_t>(-1) - 3);
        },
        testing::ExitedWithCode(3), "^Memory request error \\(5\\)");
}

TEST(MemoryError, CleanupRegistrationKeepsOneOfEachAndHasALimit) {
    // Static, because member functions of a local class cannot use the automatic variables around
    // them.
    static int calls = 0;
    struct Hooks {
        static void h0() { ++calls; }
        static void h1() { ++calls; }
        static void h2() { ++calls; }
        static void h3() { ++calls; }
        static void h4() { ++calls; }
        static void h5() { ++calls; }
        static void h6() { ++calls; }
        static void h7() { ++calls; }
        static void h8() { ++calls; }
    };
    MemoryCleanup hooks[] = {Hooks::h0, Hooks::h1, Hooks::h2, Hooks::h3, Hooks::h4,
                             Hooks::h5, Hooks::h6, Hooks::h7, Hooks::h8};
    // Needs an empty table at the start: the eight hooks take all eight places.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(memory_at_error(hooks[i]));
    // Succeeds with a full table, so a known hook is recognised before the lack of room is
    // considered.
    EXPECT_TRUE(memory_at_error(hooks[0]));    // already there
    EXPECT_FALSE(memory_at_error(hooks[8]));   // table full
    memory_remove_at_error(hooks[3]);
    EXPECT_TRUE(memory_at_error(hooks[8]));
    // Includes hooks[3], already taken out above, so removing an absent hook must do nothing. The
    // table is left empty for later users.
    for (MemoryCleanup h : hooks) memory_remove_at_error(h);
    EXPECT_FALSE(memory_at_error(nullptr));
    EXPECT_EQ(calls, 0);
}

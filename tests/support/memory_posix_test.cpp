// Real exhaustion on POSIX: an address-space limit in a child process.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>

#include "support/memory.h"
#include "support/address_sanitizer.h"

using namespace verno::support;

namespace {

void announce_cleanup() {
    std::fputs("cleanup ran\n", stderr);
    std::fflush(stderr);
}

// Small blocks only, as deep nesting asks for them, until the system refuses.
void exhaust_under_limit() {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = 96ull << 20;
    setrlimit(RLIMIT_AS, &limit);
    memory_set_reporter(memory_report_stderr);
    memory_at_error(announce_cleanup);
    for (;;) mem_alloc(1000);
}

}  // namespace

TEST(MemoryErrorDeathTest, OnlyRealExhaustionEndsWithCodeThreeAfterTheCleanup) {
    if (verno::testing::under_address_sanitizer) GTEST_SKIP() << "an address-space limit cannot hold the sanitizer's shadow";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exhaust_under_limit(), testing::ExitedWithCode(MEMORY_EXIT_CODE),
                "cleanup ran\nMemory request error \\([12]\\)");
}

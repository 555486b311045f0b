/*
 * Compares version_text() and program_version by their characters, not their addresses.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "support/version.h"

TEST(Version, TextMatchesConstant) {
    EXPECT_STREQ(verno::support::version_text(), verno::support::program_version);
}

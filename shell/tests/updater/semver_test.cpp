/*
 * Runs a table of version pairs through compare_semver, which must return true only when the first
 * version is the greater, so equal versions and malformed text both give false.
 */
#include "lib/updater_semver.hpp"

#include <gtest/gtest.h>

namespace vt::updater {
namespace {

TEST(CompareSemver, follows_semantic_versioning_precedence) {
    struct Case {
        const char* a;
        const char* b;
        bool greater;
    };
    // Build metadata doesn't count, so 1.0.0+5 and 1.0.0 are false both ways. The majors of 21 and
    // 20 digits don't fit in 64 bits. The last rows are malformed on one side, and false even
    // where the numbers alone would be greater.
    const Case cases[] = {
        {"1.10.0", "1.9.9", true},
        {"1.9.9", "1.10.0", false},
        {"1.0.0", "1.0.0-rc.1", true},
        {"1.0.0-rc.1", "1.0.0", false},
        {"1.0.0-rc.10", "1.0.0-rc.2", true},
        {"1.0.0-rc.2", "1.0.0-rc.10", false},
        {"1.0.0-alpha.1", "1.0.0-alpha", true},
        {"1.0.0-alpha", "1.0.0-alpha.1", false},
        {"1.0.0-alpha", "1.0.0-1", true},
        {"1.0.0-1", "1.0.0-alpha", false},
        {"1.0.0-beta", "1.0.0-alpha.9", true},
        {"1.0.0+5", "1.0.0", false},
        {"1.0.0", "1.0.0+5", false},
        {"1.1.29", "1.1.29", false},
        {"1.1.30", "1.1.29", true},
        {"2.0.0", "1.99.99", true},
        {"100000000000000000000.0.0", "99999999999999999999.0.0", true},
        {"v1.2.0", "1.1.0", false},
        {"1.1.0", "v1.0.0", false},
        {"1.2", "1.1.0", false},
        {"1.2.0.1", "1.1.0", false},
        {"1.2.0-", "1.1.0", false},
        {"1.2.0-beta_1", "1.1.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare_semver(c.a, c.b), c.greater) << c.a << " > " << c.b;
}

} // namespace
} // namespace vt::updater

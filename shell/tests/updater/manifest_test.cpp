/*
 * Parses update manifests and asks whether they offer anything to a given running version and
 * platform. The parsed manifest goes into offered_update, whose answer has three outcomes that
 * callers must keep apart: an offer, success with no offer, and an error.
 */
#include "lib/updater_manifest.hpp"

#include <gtest/gtest.h>

namespace vt::updater {
namespace {

constexpr const char* MANIFEST =
    R"({"version": "1.2.0", "notes": "Faster sync", "pub_date": "2026-12-01T10:00:00Z",
  "platforms": {"linux-x86_64": {"url": "https://updates.example/vantrel-1.2.0", "signature": "c2ln"},
                "darwin-aarch64": {"url": "https://updates.example/mac", "signature": "bWFj"}}})";

TEST(UpdateManifest, offers_a_greater_version_for_this_platform) {
    auto manifest = parse_update_manifest(MANIFEST);
    ASSERT_TRUE(manifest) << manifest.error();
    auto offered = offered_update(*manifest, "1.1.29", "linux-x86_64");
    // Two layers are checked: the result succeeded, and the optional inside it holds an offer.
    ASSERT_TRUE(offered && offered->has_value());
    EXPECT_EQ((*offered)->version, "1.2.0");
    EXPECT_EQ((*offered)->current_version, "1.1.29");
    EXPECT_EQ((*offered)->body, "Faster sync");
    EXPECT_EQ((*offered)->date, "2026-12-01T10:00:00Z");
    EXPECT_EQ((*offered)->release.url, "https://updates.example/vantrel-1.2.0");
}

TEST(UpdateManifest, offers_nothing_for_an_equal_older_or_unparsable_version) {
    auto manifest = parse_update_manifest(MANIFEST);
    // The "?" makes the third version unparsable. A plain 1.2.0-rc.1 would be older than 1.2.0 and
    // so would get the offer.
    for (const char* current : {"1.2.0", "1.3.0", "1.2.0-rc.1-not-less?"}) {
        auto offered = offered_update(*manifest, current, "linux-x86_64");
        ASSERT_TRUE(offered);
        EXPECT_FALSE(offered->has_value()) << current;
    }
}

TEST(UpdateManifest, a_newer_release_without_this_platform_is_an_error) {
    auto manifest = parse_update_manifest(MANIFEST);
    auto offered = offered_update(*manifest, "1.1.29", "linux-aarch64");
    ASSERT_FALSE(offered);
    EXPECT_EQ(offered.error(), "update_platform_missing:linux-aarch64");
}

TEST(UpdateManifest, malformed_manifests_are_refused) {
    // The last text has a platform with a URL but no signature, which is refused while parsing,
    // before a platform is chosen.
    for (const char* text : {"", "[]", R"({"platforms": {}})", R"({"version": "1.2.0"})",
                             R"({"version": "1.2.0", "platforms": {"linux-x86_64": {"url": "x"}}})"}) {
        EXPECT_FALSE(parse_update_manifest(text)) << text;
    }
}

} // namespace
} // namespace vt::updater

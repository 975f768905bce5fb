// The page compiled into this build: every entry must decompress, and every
// script under /assets/ must be allowed by its hash in the served policy, or
// the page would not run.

#include "app_context.hpp"
#include "embedded_assets.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

namespace vt {
namespace {

std::string sha256_base64(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    char encoded[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(encoded, sizeof encoded, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return encoded;
}

TEST(EmbeddedPage, every_script_under_assets_is_hashed_into_the_policy) {
    auto context = make_app_context();
    ASSERT_TRUE(context) << context.error();
    std::size_t scripts = 0;
    for (const auto& entry : embedded_assets()) {
        auto served = context->assets.lookup(entry.path);
        ASSERT_TRUE(served && *served) << entry.path;
        EXPECT_EQ((*served)->bytes.size(), entry.size) << entry.path;
        if (entry.path.starts_with("/assets/") && entry.path.ends_with(".js")) {
            ++scripts;
            auto source = "'sha256-" + sha256_base64((*served)->bytes) + "'";
            EXPECT_NE(context->content_security_policy.find(source), std::string::npos) << entry.path;
        }
    }
    EXPECT_EQ(scripts, embedded_script_hashes().size());
}

} // namespace
} // namespace vt

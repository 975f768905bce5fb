/*
 * Checks verify_minisign against signatures made by the fixture: a good one returns its trusted
 * comment, and a change to the data, key or comment returns an error code specific to that
 * failure. The parameterized tests run once per signature format, each with fresh keys and a fresh
 * signature.
 */
#include "lib/updater_signature.hpp"
#include "minisign_fixture.hpp"

#include <gtest/gtest.h>

namespace vt::updater {
namespace {

using testing::MinisignFixture;

std::vector<std::uint8_t> release_bytes() {
    std::vector<std::uint8_t> bytes(70000);
    // The pattern is the same on every run: 7, 38, 69 and so on, wrapping at 256, so byte 8 is 255
    // and byte 9 is 30.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return bytes;
}

// The key line with the key id of one key and the key bytes of another.
std::string splice_key(const std::string& id_from, const std::string& key_from) {
    // Skips the comment line and takes the 56 base64 characters after it, which decode to 42
    // bytes: 2 for the algorithm, 8 for the key id and 32 for the key.
    auto key_line = [](const std::string& pub) { return pub.substr(pub.find('\n') + 1, 56); };
    std::string id_bytes = testing::base64_decode(key_line(id_from));
    std::string key_bytes = testing::base64_decode(key_line(key_from));
    return testing::base64(id_bytes.substr(0, 10) + key_bytes.substr(10));
}

class MinisignVerification : public ::testing::TestWithParam<MinisignFixture::Format> {
  protected:
    // Members are initialized in declaration order, and signature uses fixture, key and data, so
    // it has to stay below them.
    MinisignFixture fixture;
    testing::MinisignKey key = fixture.make_key("release");
    testing::MinisignKey other = fixture.make_key("other");
    std::vector<std::uint8_t> data = release_bytes();
    std::string signature = fixture.sign(key, data, GetParam());
};

TEST_P(MinisignVerification, a_valid_signature_returns_its_trusted_comment) {
    auto verified = verify_minisign(data, signature, key.public_key);
    ASSERT_TRUE(verified) << verified.error();
    EXPECT_EQ(*verified, "release 1.2.0");
}

TEST_P(MinisignVerification, one_flipped_byte_is_refused) {
    data[12345] ^= 0x01;
    EXPECT_EQ(verify_minisign(data, signature, key.public_key).error(), "update_signature_invalid");
}

TEST_P(MinisignVerification, another_key_with_the_same_id_is_refused) {
    // The id matches the signature's, so the id check passes and only the signature check itself
    // can refuse the key.
    const std::string forged = splice_key(key.public_key, other.public_key);
    EXPECT_EQ(verify_minisign(data, signature, forged).error(), "update_signature_invalid");
}

TEST_P(MinisignVerification, a_key_with_another_id_is_refused) {
    EXPECT_EQ(verify_minisign(data, signature, other.public_key).error(), "update_signature_key_mismatch");
    // Here the key bytes are the right ones and only the id differs, so a matching key doesn't
    // excuse a wrong id.
    const std::string same_key_other_id = splice_key(other.public_key, key.public_key);
    EXPECT_EQ(verify_minisign(data, signature, same_key_other_id).error(), "update_signature_key_mismatch");
}

TEST_P(MinisignVerification, a_tampered_trusted_comment_is_refused) {
    std::string tampered = signature;
    // Both texts are 13 characters long and the signature over the data is untouched, so only the
    // signature that covers the trusted comment fails.
    tampered.replace(tampered.find("release 1.2.0"), 13, "release 9.9.9");
    EXPECT_EQ(verify_minisign(data, tampered, key.public_key).error(), "update_trusted_comment_invalid");
}

INSTANTIATE_TEST_SUITE_P(BothFormats, MinisignVerification,
                         ::testing::Values(MinisignFixture::Format::Prehashed,
                                           MinisignFixture::Format::Legacy));

TEST(MinisignFormat, malformed_texts_are_refused) {
    MinisignFixture fixture;
    auto key = fixture.make_key("release");
    const auto data = release_bytes();
    const std::string signature = fixture.sign(key, data, MinisignFixture::Format::Prehashed);

    const std::string no_trusted_line = signature.substr(0, signature.find("trusted comment:"));
    EXPECT_EQ(verify_minisign(data, no_trusted_line, key.public_key).error(), "update_signature_malformed");
    EXPECT_EQ(verify_minisign(data, "", key.public_key).error(), "update_signature_malformed");
    EXPECT_EQ(verify_minisign(data, signature, "not a key").error(), "update_public_key_invalid");
}

} // namespace
} // namespace vt::updater

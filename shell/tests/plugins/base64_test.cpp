/*
 * Checks base64 in both directions against fixed pairs and makes sure that malformed text is an
 * error.
 */
#include "framework/plugins/support/base64.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace vt {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, round_trips_every_tail_length) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\x00", "//4A"},
    };
    for (const auto& [plain, encoded] : cases) {
        // The last sample ends in a zero byte, where strlen would stop at 2, so its length is
        // given as 3.
        const auto bytes = bytes_of(std::string_view(plain, plain[0] == '\xff' ? 3 : std::strlen(plain)));
        EXPECT_EQ(encode_base64(bytes), encoded);
        EXPECT_EQ(decode_base64(encoded).value(), bytes) << encoded;
    }
}

TEST(Base64, malformed_text_is_refused) {
    // Wrong padding, data after padding, a foreign character and a line break must all be refused,
    // not skipped.
    for (const char* text : {"Zg=", "Zg==Zg==", "Z===", "Zm9v!A==", "Zm=v", "Zg\n=="}) {
        EXPECT_FALSE(decode_base64(text)) << text;
    }
}

} // namespace
} // namespace vt

/*
 * Checks that text written as a JSON string literal parses back to the same text. nlohmann::json
 * does the reading, so the tests fix what the output means and not which escapes it uses. Special
 * characters are walked through every offset, mixed at random, and finally replaced by broken
 * UTF-8.
 */
#include "common/json_text.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

namespace vt {
namespace {

std::string literal(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

// Text in every position of the eight-byte runs: each piece at each offset,
// in strings of every length around a word.
TEST(JsonText, every_character_that_needs_escaping_is_found_wherever_it_stands) {
    // The NUL is built with a length because the literal "\0" would convert to an empty string.
    const std::vector<std::string> pieces = {"\"", "\\", "\n", "\t", "\r", std::string(1, '\0'), "\x1f", "\x7f",
                                             "é", "€", "😀", "a"};
    for (const auto& piece : pieces) {
        // With 0 to 16 characters in front, the piece starts at each byte of the first two
        // eight-byte words and at the start of the third.
        for (std::size_t before = 0; before < 17; ++before) {
            for (std::size_t after = 0; after < 9; ++after) {
                const std::string text = std::string(before, 'x') + piece + std::string(after, 'y');
                const auto out = literal(text);
                EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), text) << out;
            }
        }
    }
}

TEST(JsonText, random_valid_text_comes_back_unchanged) {
    const std::vector<std::string> alphabet = {"a", "b", " ", "\"", "\\", "\n", "\x01", "é", "😀", "0123456789"};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        std::string text;
        const int parts = static_cast<int>(random() % 40);
        for (int i = 0; i < parts; ++i)
            text += alphabet[random() % alphabet.size()];
        EXPECT_EQ(nlohmann::json::parse(literal(text)).get<std::string>(), text);
    }
}

TEST(JsonText, bytes_that_are_not_utf8_become_replacement_characters_in_any_word_position) {
    for (std::size_t before = 0; before < 10; ++before) {
        const std::string padding(before, 'p');
        // 0xff cannot occur in UTF-8, and 0xc3 below opens a two-byte sequence that the end of the
        // text cuts off. Each becomes one U+FFFD, the bytes ef bf bd.
        EXPECT_EQ(nlohmann::json::parse(literal(padding + "\xff" + "tail")).get<std::string>(),
                  padding + "\xef\xbf\xbd" + "tail");
        EXPECT_EQ(nlohmann::json::parse(literal(padding + "\xc3")).get<std::string>(), padding + "\xef\xbf\xbd");
    }
}

} // namespace
} // namespace vt

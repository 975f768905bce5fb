/*
 * Converts between bytes and Base64 text by packing three bytes into 24 bits and reading them as
 * four six-bit digits, or the reverse.
 */
#include "framework/plugins/support/base64.hpp"

#include <array>

namespace vt {
namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> decoding_table() {
    std::array<int, 256> table{};
    // -1 marks characters that are no digit; zero cannot, as it is the value of 'A'.
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(ALPHABET[i])] = i;
    return table;
}

constexpr auto DECODING = decoding_table();

} // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    std::string out;
    append_base64(out, bytes);
    return out;
}

void append_base64(std::string& out, std::span<const std::uint8_t> bytes) {
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // "Man" packs to 0x4D616E, whose digits 19, 22, 5 and 46 give "TWFu".
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += {ALPHABET[v >> 18], ALPHABET[(v >> 12) & 63], ALPHABET[(v >> 6) & 63], ALPHABET[v & 63]};
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        // Missing bytes count as zero bits: one byte "M" gives "TQ==", two bytes "Ma" give "TWE=".
        const unsigned v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += {ALPHABET[v >> 18], ALPHABET[(v >> 12) & 63], rest == 2 ? ALPHABET[(v >> 6) & 63] : '=', '='};
    }
}

Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0)
        return fail("invalid_base64");
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        unsigned v = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            // '=' is accepted only in the last group, as its fourth character or as its third and
            // fourth together; elsewhere it falls through to the table and fails as -1.
            if (c == '=' && last && j >= 2 && (j == 3 || text[i + 3] == '=')) {
                ++padding;
                // The shift keeps the real digits in their places, so "TQ==" yields 0x4D0000 and
                // only its top byte is written.
                v <<= 6;
                continue;
            }
            const int digit = DECODING[static_cast<unsigned char>(c)];
            if (digit < 0 || padding > 0)
                return fail("invalid_base64");
            v = (v << 6) | static_cast<unsigned>(digit);
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (padding < 2)
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (padding < 1)
            out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

} // namespace vt

#pragma once

// Writing JSON text straight from a source, for answers too large to build
// as a Json tree first (rows of the SQL plug-in).

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vt {

namespace detail {

// Length of the well-formed UTF-8 sequence at the start of text, or 0.
inline std::size_t utf8_sequence_length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // bounds of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // overlong
        if (lead == 0xed)
            high = 0x9f; // surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90; // overlong
        if (lead == 0xf4)
            high = 0x8f; // above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    }
    return length;
}

// Whether none of the eight bytes at text needs escaping or a UTF-8 check:
// each is printable ASCII other than '"' and '\\'.
inline bool plain_ascii_word(const char* text) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    // Exact for "any byte": a byte below n, once no byte has its high bit set.
    const auto any_below = [&](std::uint64_t value, std::uint64_t n) { return (value - ones * n) & ~value & highs; };
    const auto any_equal = [&](std::uint8_t byte) { return any_below(word ^ (ones * byte), 1); };
    return (word & highs) == 0 && any_below(word, 0x20) == 0 && any_equal('"') == 0 && any_equal('\\') == 0;
}

} // namespace detail

// Appends text as a JSON string literal. Each byte that does not start a
// well-formed UTF-8 sequence becomes U+FFFD, so the answer is always valid
// JSON whatever the database holds.
inline void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plain_start = 0;
    const auto flush = [&](std::size_t end) { out.append(text.data() + plain_start, end - plain_start); };
    for (std::size_t i = 0; i < text.size();) {
        // Runs of plain text, the bulk of any document, are passed eight bytes at a time.
        while (i + 8 <= text.size() && detail::plain_ascii_word(text.data() + i))
            i += 8;
        if (i == text.size())
            break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t length = detail::utf8_sequence_length(text.substr(i)); length > 0) {
                i += length;
                continue;
            }
            flush(i);
            out.append("\xef\xbf\xbd");
            plain_start = ++i;
            continue;
        }
        flush(i);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xf]);
        }
        plain_start = ++i;
    }
    flush(text.size());
    out.push_back('"');
}

} // namespace vt

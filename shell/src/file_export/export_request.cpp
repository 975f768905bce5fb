/*
 * Reads the two export headers and the body kind into an ExportSaveRequest, stopping at the first
 * check that fails. The file name goes through three steps in order: the raw header must be plain
 * ASCII, percent-decoding must give valid UTF-8, and only then are slashes and control characters
 * taken out, since an escape such as %2F can produce them. The extension is compared as sent,
 * without decoding.
 */
#include "file_export/export_request.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace vt {
namespace {

// The array size must match the list: a larger one would pad it with empty entries, and an empty
// extension would then be allowed.
constexpr std::array<std::string_view, 23> ALLOWED_EXTENSIONS = {
    "md",  "py",  "js",  "ts",  "zip", "txt",  "csv",  "pdf",  "png",  "jpg",  "svg",  "css",
    "xml", "yml", "sql", "html", "docx", "json", "jpeg", "webp", "xlsx", "yaml", "toml"};

bool visible_ascii(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 32 && byte <= 126);
    });
}

std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        // These bounds apply to the second byte alone; the special lead bytes below narrow them.
        unsigned char low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 could only start overlong two-byte forms, so they fall through to the refusal.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 80 80 would be an overlong NUL; requiring A0 or more makes U+0800 the smallest
            // value.
            if (lead == 0xE0)
                low = 0xA0;
            // ED A0 80 would encode the surrogate U+D800, so the second byte stops at 9F.
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            // F4 90 80 80 would be U+110000, one past the last code point.
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (next < min || next > max)
                return false;
        }
        i += length;
    }
    return true;
}

const std::string* header(const IpcCall& call, std::string_view name) {
    const auto it = call.headers.find(std::string(name));
    return it == call.headers.end() ? nullptr : &it->second;
}

} // namespace

Result<std::string> decode_export_header(std::string_view value) {
    std::string decoded;
    decoded.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            decoded.push_back(value[i]);
            continue;
        }
        // Both digits must exist: "%4" has size 2, so i + 2 reaches the end and it is refused,
        // while "%41" passes.
        if (i + 2 >= value.size())
            return fail("export_filename_invalid");
        const auto high = hex_digit(value[i + 1]);
        const auto low = hex_digit(value[i + 2]);
        if (!high || !low)
            return fail("export_filename_invalid");
        // For "%C3" this is 12 * 16 + 3 = 195, one byte of a longer character, so UTF-8 can only
        // be judged on the finished string.
        decoded.push_back(static_cast<char>(*high * 16 + *low));
        i += 2;
    }
    if (!valid_utf8(decoded))
        return fail("export_filename_invalid");
    return decoded;
}

std::string clean_export_file_name(std::string_view name) {
    std::string cleaned;
    cleaned.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // The bytes of a multi-byte UTF-8 character are all 0x80 or above, so dropping these
        // single bytes cannot split one. "a/b.txt" becomes "ab.txt", and a name of slashes alone
        // becomes empty.
        if (c == '/' || byte < 32 || byte == 127)
            continue;
        cleaned.push_back(c);
    }
    return cleaned;
}

bool export_extension_allowed(std::string_view extension) {
    return std::find(ALLOWED_EXTENSIONS.begin(), ALLOWED_EXTENSIONS.end(), extension) !=
           ALLOWED_EXTENSIONS.end();
}

Result<ExportSaveRequest> read_export_save_request(const IpcCall& call) {
    const std::string* file_name = header(call, EXPORT_FILENAME_HEADER);
    if (!file_name)
        return fail("export_filename_missing");
    if (!visible_ascii(*file_name))
        return fail("export_filename_invalid");
    auto decoded = decode_export_header(*file_name);
    if (!decoded)
        return fail(decoded.error());

    const std::string* extension = header(call, EXPORT_EXTENSION_HEADER);
    if (!extension)
        return fail("export_extension_missing");
    if (!visible_ascii(*extension))
        return fail("export_extension_invalid");
    if (!export_extension_allowed(*extension))
        return fail("export_extension_unsupported");

    if (!call.payload.is_bytes)
        return fail("export_payload_must_be_binary");
    return ExportSaveRequest{clean_export_file_name(*decoded), *extension};
}

} // namespace vt

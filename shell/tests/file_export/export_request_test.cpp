/*
 * Checks how a save request is read from an IPC call: the percent-encoded file name is decoded and
 * cleaned, the extension is matched against a fixed list, and the body must be binary. Two tables
 * drive most of it, one for decode_export_header alone and one for read_export_save_request, which
 * reports the first check that fails. The last test covers the extension list directly.
 */
#include "file_export/export_request.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vt {
namespace {

struct DecodeCase {
    std::string value;
    std::optional<std::string> decoded; // nothing: "export_filename_invalid"
};

class DecodeExportHeader : public testing::TestWithParam<DecodeCase> {};

// Only percent escapes are decoded, with hex digits in either case. A "+" stays a "+", unlike in
// form encoding, and an empty value decodes to an empty name rather than an error.
TEST_P(DecodeExportHeader, decodes_percent_escapes_into_utf8_or_refuses) {
    const auto& c = GetParam();
    auto decoded = decode_export_header(c.value);
    if (c.decoded) {
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(*decoded, *c.decoded);
    } else {
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), "export_filename_invalid");
    }
}

// The refused values cover bad hex digits, an escape cut off after one digit or none, a byte that
// cannot occur in UTF-8 (FF), and a three-byte character that lacks its last byte (E6 96).
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeExportHeader,
    testing::Values(DecodeCase{"%E6%96%87.md", "\xE6\x96\x87.md"}, DecodeCase{"a+b.md", "a+b.md"},
                    DecodeCase{"", ""}, DecodeCase{"%e6%96%87", "\xE6\x96\x87"},
                    DecodeCase{"Notes%20v2.md", "Notes v2.md"}, DecodeCase{"%zz.md", std::nullopt},
                    DecodeCase{"name%4", std::nullopt}, DecodeCase{"name%", std::nullopt},
                    DecodeCase{"%FF.md", std::nullopt}, DecodeCase{"%E6%96.md", std::nullopt},
                    // An overlong "/" and a lone surrogate are not UTF-8.
                    DecodeCase{"%C0%AF.md", std::nullopt}, DecodeCase{"%ED%A0%80.md", std::nullopt}));

// An empty optional leaves the header out altogether, which is not the same as sending it empty: a
// missing extension gives export_extension_missing, an empty one export_extension_unsupported. The
// payload has only its binary flag set, as these cases do not depend on its content.
IpcCall save_call(std::optional<std::string> name, std::optional<std::string> extension, bool bytes = true) {
    IpcCall call;
    call.command = "desktop_save_export";
    if (name)
        call.headers["x-vantrel-export-filename"] = *name;
    if (extension)
        call.headers["x-vantrel-export-extension"] = *extension;
    call.payload.is_bytes = bytes;
    return call;
}

// The ok flag decides how expected is read, so a failure string can never be mistaken for a
// cleaned file name.
struct RequestCase {
    std::optional<std::string> name;
    std::optional<std::string> extension;
    bool bytes;
    std::string expected; // the cleaned name, or the failure string
    bool ok;
};

class ReadExportSaveRequest : public testing::TestWithParam<RequestCase> {};

TEST_P(ReadExportSaveRequest, checks_headers_and_body_in_order) {
    const auto& c = GetParam();
    auto request = read_export_save_request(save_call(c.name, c.extension, c.bytes));
    if (c.ok) {
        ASSERT_TRUE(request) << request.error();
        EXPECT_EQ(request->file_name, c.expected);
    } else {
        ASSERT_FALSE(request);
        EXPECT_EQ(request.error(), c.expected);
    }
}

// Raw control bytes and raw non-ASCII bytes in the name header are refused, so "é" must arrive
// percent-encoded; a raw tab is let through and then removed. Cleaning happens after decoding:
// "..%2F..%2Fetc%2Fpasswd.md" becomes "../../etc/passwd.md", and dropping the slashes leaves
// "....etcpasswd.md".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadExportSaveRequest,
    testing::Values(RequestCase{std::nullopt, "md", true, "export_filename_missing", false},
                    RequestCase{"Notes\x01.md", "md", true, "export_filename_invalid", false},
                    RequestCase{"Caf\xC3\xA9.md", "md", true, "export_filename_invalid", false},
                    RequestCase{"%zz.md", "md", true, "export_filename_invalid", false},
                    RequestCase{"Notes.md", std::nullopt, true, "export_extension_missing", false},
                    RequestCase{"Notes.md", "m\x7f", true, "export_extension_invalid", false},
                    RequestCase{"Notes.md", "", true, "export_extension_unsupported", false},
                    RequestCase{"Notes.md", "MD", true, "export_extension_unsupported", false},
                    RequestCase{"Notes.md", "exe", true, "export_extension_unsupported", false},
                    RequestCase{"Notes.md", "md", false, "export_payload_must_be_binary", false},
                    // A bad name is reported before a bad extension or body.
                    RequestCase{"%zz", "MD", false, "export_filename_invalid", false},
                    RequestCase{"Notes.md", "md", true, "Notes.md", true},
                    RequestCase{"tab\there.md", "md", true, "tabhere.md", true},
                    // A decoded "/", NUL or control character never reaches the dialog.
                    RequestCase{"..%2F..%2Fetc%2Fpasswd.md", "md", true, "....etcpasswd.md", true},
                    RequestCase{"a%00b%01c%1Fd%7F.md", "md", true, "abcd.md", true}));

TEST(ExportExtensionAllowList, accepts_the_23_exactly_and_nothing_case_folded) {
    for (const char* extension : {"md", "py", "js", "ts", "zip", "txt", "csv", "pdf", "png", "jpg", "svg", "css",
                                  "xml", "yml", "sql", "html", "docx", "json", "jpeg", "webp", "xlsx", "yaml",
                                  "toml"}) {
        EXPECT_TRUE(export_extension_allowed(extension)) << extension;
    }
    // Near misses of allowed values: other letter case, an extra letter, a leading dot, a trailing
    // space, and "htm" beside the allowed "html". The match must be exact, without trimming or
    // folding.
    for (const char* extension : {"MD", "Md", "PDF", "pdfx", ".md", "md ", "", "htm", "gif"})
        EXPECT_FALSE(export_extension_allowed(extension)) << extension;
}

} // namespace
} // namespace vt

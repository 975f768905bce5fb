/*
 * Checks the building blocks of the PDF export on real files: judging whether an output file is
 * complete, validating a target path and polling until a deadline. An inspection has three
 * outcomes, complete, not complete yet or an error, and the polling goes on while the file is
 * merely unfinished. The first and third tests run tables of cases, and the polling test uses a
 * manual clock so that it ends at once.
 */
#include "pdf_export/pdf_file.hpp"

#include "export_fakes.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

struct InspectCase {
    const char* label;
    std::optional<std::string> content; // nothing: no file
    std::optional<bool> complete;       // nothing: fails with `error`
    std::string error;
};

// Overwrites parts of a filler text without changing its size. The marker has to fit: at 95 in 100
// bytes, a five-byte marker fills 95 to 99 exactly, while a later start would make the text
// longer.
std::string padded(std::size_t size, std::string_view head, std::string_view marker, std::size_t marker_at) {
    std::string text(size, 'x');
    text.replace(0, head.size(), head);
    if (!marker.empty())
        text.replace(marker_at, marker.size(), marker);
    return text;
}

TEST(InspectPdfFile, tells_complete_from_unfinished_and_from_wrong) {
    // In a 5,000-byte file the last 2,048 bytes begin at offset 2,952, so a marker starting there
    // is found. A 100-byte file lies wholly within that range, so its marker may stand anywhere
    // after the head.
    const InspectCase cases[] = {
        {"missing", std::nullopt, false, ""},
        {"four bytes", "%PDF", false, ""},
        {"100 bytes ending in the marker", padded(100, "%PDF-1.5\n", "%%EOF", 95), true, ""},
        {"100 bytes, marker near the start", padded(100, "%PDF-1.5\n", "%%EOF", 10), true, ""},
        {"no marker yet", padded(5000, "%PDF-1.5\n", "", 0), false, ""},
        // The marker starts two bytes before the last 2,048 and so is not whole in them.
        {"marker across the edge", padded(5000, "%PDF-1.5\n", "%%EOF", 5000 - 2050), false, ""},
        {"marker just inside the edge", padded(5000, "%PDF-1.5\n", "%%EOF", 5000 - 2048), true, ""},
        {"not a PDF", padded(100, "<html>", "%%EOF", 95), std::nullopt, "pdf_output_invalid"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const fs::path path = dir.path() / "out.pdf";
        // The missing-file case needs the path to be empty; removing a file that is not there is
        // no error.
        fs::remove(path);
        if (c.content)
            write_file(path, *c.content);
        auto complete = inspect_pdf_file(path.string());
        if (c.complete) {
            // The result being true means only that the inspection worked; whether the file is
            // complete is the value inside it.
            ASSERT_TRUE(complete) << c.label << ": " << complete.error();
            EXPECT_EQ(*complete, *c.complete) << c.label;
        } else {
            ASSERT_FALSE(complete) << c.label;
            EXPECT_EQ(complete.error(), c.error) << c.label;
        }
    }
}

TEST(InspectPdfFile, a_file_over_512_mib_is_too_large) {
    TempDir dir;
    const fs::path path = dir.path() / "huge.pdf";
    write_file(path, "%PDF-1.5\n");
    // Sparse: the size is what counts, not the blocks.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(MAX_PDF_BYTES + 1)), 0);
    auto complete = inspect_pdf_file(path.string());
    ASSERT_FALSE(complete);
    EXPECT_EQ(complete.error(), "pdf_output_too_large");
}

// The target itself need not exist, only its folder. The extension is matched in any letter case
// and the path comes back unchanged. "plain" is a regular file, so a path below it has no parent
// directory.
TEST(ValidatedPdfPath, accepts_an_absolute_pdf_path_in_an_existing_folder_only) {
    TempDir dir;
    write_file(dir.path() / "plain", "");
    const std::string base = dir.path().string();
    const struct {
        std::string path;
        std::string error; // empty: accepted
    } cases[] = {
        {base + "/out.pdf", ""},
        {base + "/OUT.PDF", ""},
        {base + "/out.Pdf", ""},
        {base + "/out.pdfx", "pdf_path_must_end_with_pdf"},
        {base + "/out", "pdf_path_must_end_with_pdf"},
        {base + "/out.pdf.txt", "pdf_path_must_end_with_pdf"},
        {"out.pdf", "pdf_path_must_be_absolute"},
        {"./dir/out.pdf", "pdf_path_must_be_absolute"},
        {base + "/missing/out.pdf", "pdf_parent_directory_missing"},
        {base + "/plain/out.pdf", "pdf_parent_directory_missing"},
    };
    for (const auto& c : cases) {
        auto validated = validated_pdf_path(c.path);
        if (c.error.empty()) {
            ASSERT_TRUE(validated) << c.path << ": " << validated.error();
            EXPECT_EQ(*validated, c.path);
        } else {
            ASSERT_FALSE(validated) << c.path;
            EXPECT_EQ(validated.error(), c.error) << c.path;
        }
    }
}

TEST(WaitForPdfFile, polls_every_100_ms_until_the_deadline) {
    TempDir dir;
    const fs::path path = dir.path() / "out.pdf";
    write_file(path, "%PDF-1.5\n no end yet");
    testing::ManualClock clock;
    auto waited = wait_for_pdf_file(path.string(), clock, clock.now() + PDF_EXPORT_TIMEOUT);
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error(), "pdf_export_timed_out");
    // The file never gets its end marker, so the wait uses its full time: 30 seconds in steps of
    // 100 ms is 300 sleeps.
    EXPECT_EQ(clock.sleeps, 300);
}

} // namespace
} // namespace vt

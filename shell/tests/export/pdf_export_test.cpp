/*
 * Drives export_pdf with a scripted print job, a manual clock and a real temporary folder. Each
 * test records a chosen path, runs one kind of job and then checks the answer, the target's
 * content and the names left in the folder. The job prints to a file of its own, and the target
 * changes only when the print has both signalled success and left a complete file. Timeouts cost
 * no real time, because sleeping just advances the clock.
 */
#include "pdf_export/pdf_export.hpp"

#include "export_fakes.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::write_file;

// The two texts differ in content, so a comparison tells whether the target was replaced or left
// alone.
constexpr std::string_view OLD_PDF = "%PDF-1.4\nthe old export\n%%EOF\n";
constexpr std::string_view NEW_PDF = "%PDF-1.5\nthe new export\n%%EOF\n";

// What the print job does with its output file and its signal.
enum class Job { Finishes, Fails, NeverSignals, DropsSignal, WritesHalf };

// Holds everything one export touches. Tests build a fresh one, so neither files nor recorded
// paths carry over between cases.
struct PdfExportFixture {
    TempDir dir;
    fs::path target = dir.path() / "out.pdf";
    testing::InlineRuntime runtime;
    testing::ManualClock clock;
    SavePathRecord record;
    int prints = 0;
    std::string output;                        // where the job prints
    std::function<void(Result<void>)> pending; // a signal that never comes

    // Exports for the window "main" with a printer that behaves as the job says. The path must
    // have been recorded for that window beforehand, or the printer is not reached.
    Result<Json> run(Job job, const std::string& path) {
        PdfPrinter printer = [this, job](const std::string& output, std::function<void(Result<void>)> done) {
            ++prints;
            // The parameter hides the member of the same name, hence the explicit this. The path
            // is kept so that a test can write to the job's file after the export has returned.
            this->output = output;
            switch (job) {
            case Job::Finishes:
                write_file(output, NEW_PDF);
                done({});
                break;
            case Job::Fails:
                write_file(output, "%PDF-1.5\npartial");
                done(fail("Error printing to file: disk full"));
                break;
            case Job::NeverSignals:
                write_file(output, "%PDF-1.5\npartial");
                // Keeping the callback alive makes the export see silence and time out. If it were
                // destroyed instead, the export would report a closed channel, as in the next
                // case.
                pending = std::move(done);
                break;
            case Job::DropsSignal:
                break;
            // Signals success over a file without an end marker. The signal alone is not enough,
            // so the export keeps checking the file and ends in the timeout.
            case Job::WritesHalf:
                write_file(output, "%PDF-1.5\npartial");
                done({});
                break;
            }
            return Result<void>();
        };
        return export_pdf("main", path, PdfExportServices{runtime, record, printer, clock});
    }
};

TEST(ExportPdf, a_finished_print_replaces_the_target_and_leaves_no_temporary_file) {
    PdfExportFixture f;
    write_file(f.target, OLD_PDF);
    f.record.record("main", f.target.string());
    auto exported = f.run(Job::Finishes, f.target.string());
    ASSERT_TRUE(exported) << exported.error();
    EXPECT_EQ(*exported, nullptr);
    EXPECT_EQ(read_file(f.target), NEW_PDF);
    EXPECT_EQ(names_in(f.dir.path()), std::vector<std::string>{"out.pdf"});
}

// The dialog's answer was "out" and the export asks for "out.pdf": the added extension still
// counts as the chosen path.
TEST(ExportPdf, the_chosen_path_plus_pdf_is_accepted_once) {
    PdfExportFixture f;
    f.record.record("main", (f.dir.path() / "out").string());
    ASSERT_TRUE(f.run(Job::Finishes, f.target.string()));
    EXPECT_EQ(read_file(f.target), NEW_PDF);
    // The record was taken: the same path again is no longer a choice.
    auto again = f.run(Job::Finishes, f.target.string());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "pdf_path_not_chosen");
}

TEST(ExportPdf, a_path_the_dialog_never_answered_prints_and_deletes_nothing) {
    PdfExportFixture f;
    write_file(f.target, OLD_PDF);
    const fs::path other = f.dir.path() / "other.pdf";
    write_file(other, OLD_PDF);
    f.record.record("main", f.target.string());
    f.record.record("second", other.string());
    // The first path was recorded, but for another window; the second differs from the chosen one
    // only in the case of its letters. Both must be refused.
    for (const fs::path& path : {other, f.dir.path() / "OUT.pdf"}) {
        // Recorded again in each round, so that the refusal comes from the mismatch and not from
        // an empty record.
        f.record.record("main", f.target.string());
        auto exported = f.run(Job::Finishes, path.string());
        ASSERT_FALSE(exported) << path;
        EXPECT_EQ(exported.error(), "pdf_path_not_chosen");
    }
    EXPECT_EQ(f.prints, 0);
    EXPECT_EQ(read_file(f.target), OLD_PDF);
    EXPECT_EQ(read_file(other), OLD_PDF);
}

TEST(ExportPdf, a_failed_or_silent_print_removes_its_file_and_keeps_the_old_target) {
    const struct {
        Job job;
        std::string error;
    } cases[] = {
        {Job::Fails, "Error printing to file: disk full"},
        {Job::NeverSignals, "pdf_export_timed_out"},
        {Job::DropsSignal, "pdf_export_channel_closed"},
        {Job::WritesHalf, "pdf_export_timed_out"},
    };
    for (const auto& c : cases) {
        PdfExportFixture f;
        write_file(f.target, OLD_PDF);
        f.record.record("main", f.target.string());
        auto exported = f.run(c.job, f.target.string());
        ASSERT_FALSE(exported) << c.error;
        EXPECT_EQ(exported.error(), c.error);
        EXPECT_EQ(read_file(f.target), OLD_PDF) << c.error;
        // Three of the four jobs leave a file behind, so this shows that the export removes it and
        // not merely that none was written.
        EXPECT_EQ(names_in(f.dir.path()), std::vector<std::string>{"out.pdf"}) << c.error;
    }
}

TEST(ExportPdf, gives_up_30_seconds_after_the_print_started) {
    PdfExportFixture f;
    f.record.record("main", f.target.string());
    ASSERT_FALSE(f.run(Job::NeverSignals, f.target.string()));
    // 300 sleeps of 100 ms make up the 30 seconds.
    EXPECT_EQ(f.clock.sleeps, 300);
    EXPECT_FALSE(fs::exists(f.target));
}

TEST(ExportPdf, a_print_that_ends_after_the_export_gave_up_leaves_no_file) {
    PdfExportFixture f;
    write_file(f.target, OLD_PDF);
    f.record.record("main", f.target.string());
    ASSERT_FALSE(f.run(Job::NeverSignals, f.target.string()));
    // The job writes its whole file and signals only now.
    write_file(f.output, NEW_PDF);
    // The late success signal must clean up the finished file, not move it over the target.
    f.pending({});
    EXPECT_EQ(names_in(f.dir.path()), std::vector<std::string>{"out.pdf"});
    EXPECT_EQ(read_file(f.target), OLD_PDF);
}

// The relative path matches the record exactly, so the error comes from the check of the path
// itself, and it comes before any printing.
TEST(ExportPdf, path_checks_follow_the_record) {
    PdfExportFixture f;
    f.record.record("main", "relative/out.pdf");
    auto exported = f.run(Job::Finishes, "relative/out.pdf");
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error(), "pdf_path_must_be_absolute");
    EXPECT_EQ(f.prints, 0);
}

} // namespace
} // namespace vt

/*
 * Hands an HTML document to one desktop command and exports with another, both dispatched through
 * a headless app with fake printers. The list of printed texts shows whether an export used the
 * waiting document or the window's page. The test and the command services share one record of
 * chosen paths, so a path has to be recorded before its export can succeed. All runtime work
 * happens on the calling thread, so the answer is there as soon as the dispatch returns.
 */
#include "lib/dispatch.hpp"
#include "lib/export_commands.hpp"

#include "export_fakes.hpp"
#include "framework/app.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

namespace vt {
namespace {

using testing::read_file;
using testing::write_file;

// Carries both the PDF head and the end marker, because an export whose file lacks the marker goes
// on waiting until it times out.
constexpr std::string_view PRINTED = "%PDF-1.5\nprinted\n%%EOF\n";

// desktop_export_pdf as the page calls it, with the printers that stand for
// WebKit: each records what it was asked to print and writes a complete file.
class PdfDocumentCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        auto services = std::make_shared<ExportCommandServices>();
        services->saved_paths = saved_paths;
        // A plain pointer to a fixture member. The clock is declared before the commands and the
        // app, so it is destroyed after them.
        services->clock = &clock;
        services->print_window = [this](App&, Window&, const std::string& output,
                                        std::function<void(Result<void>)> done) {
            printed.push_back("the window's page");
            write_file(output, PRINTED);
            done({});
            return Result<void>();
        };
        services->print_document = [this](App&, std::vector<std::uint8_t> document, const std::string& output,
                                          std::function<void(Result<void>)> done) {
            printed.emplace_back(document.begin(), document.end());
            // The failure travels through the callback while the call itself returns success, and
            // no output file is written.
            if (fail_document) {
                done(fail("Error printing to file"));
                return Result<void>();
            }
            write_file(output, PRINTED);
            done({});
            return Result<void>();
        };
        ASSERT_TRUE(register_export_command_bodies(*commands, services));
        AppContext context;
        context.identity = {"Vantrel", "1.1.29", "app.vantrel.desktop"};
        context.window.label = "main";
        auto built = AppBuilder(runtime).build_headless(std::move(context));
        ASSERT_TRUE(built) << built.error();
        app = std::move(*built);
    }

    Result<Json> dispatch(IpcCall call) {
        call.caller = {"main", "vantrel-app://localhost", true};
        // The callback fills this local by reference, so the command must answer before this
        // method returns. The inline runtime makes that hold; an unanswered call becomes the error
        // "no answer".
        std::optional<Result<Json>> answer;
        EXPECT_TRUE(dispatch_desktop_command(commands, *app, std::move(call),
                                             [&](Result<Json> result) { answer = std::move(result); }));
        return answer ? std::move(*answer) : Result<Json>(fail("no answer"));
    }

    Result<Json> hand_over(std::string html) {
        IpcCall call;
        call.command = "desktop_export_pdf_document";
        call.payload.is_bytes = true;
        call.payload.bytes.assign(html.begin(), html.end());
        return dispatch(std::move(call));
    }

    Result<Json> export_to(const std::string& path) {
        // An accepted export uses up the record, so every call records the path anew. Without
        // this, a second export to the same target would be refused.
        saved_paths->record("main", path);
        IpcCall call;
        call.command = "desktop_export_pdf";
        call.payload.json = {{"path", path}};
        return dispatch(std::move(call));
    }

    TempDir dir;
    std::string target = (dir.path() / "out.pdf").string();
    std::shared_ptr<testing::InlineRuntime> runtime = std::make_shared<testing::InlineRuntime>();
    testing::ManualClock clock;
    std::shared_ptr<SavePathRecord> saved_paths = std::make_shared<SavePathRecord>();
    std::shared_ptr<DesktopCommands> commands = std::make_shared<DesktopCommands>();
    std::unique_ptr<App> app;
    std::vector<std::string> printed;
    bool fail_document = false;
};

// The second document replaces the first instead of queueing behind it. The first export uses it
// up, so the second export falls back to the window's page.
TEST_F(PdfDocumentCommand, a_handed_over_document_is_printed_by_the_next_export_only) {
    ASSERT_TRUE(hand_over("<p>first</p>"));
    ASSERT_TRUE(hand_over("<p>second</p>"));
    ASSERT_TRUE(export_to(target));
    EXPECT_EQ(read_file(target), PRINTED);
    ASSERT_TRUE(export_to(target));
    EXPECT_EQ(printed, (std::vector<std::string>{"<p>second</p>", "the window's page"}));
}

// The first export skips the record on purpose and is refused. The accepted one after it prints
// the window's page, which shows that the refusal had already discarded the document.
TEST_F(PdfDocumentCommand, a_refused_path_drops_the_document_unprinted) {
    ASSERT_TRUE(hand_over("<p>doc</p>"));
    IpcCall call;
    call.command = "desktop_export_pdf";
    call.payload.json = {{"path", target}};
    EXPECT_EQ(dispatch(std::move(call)).error(), "pdf_path_not_chosen");
    ASSERT_TRUE(export_to(target));
    EXPECT_EQ(printed, (std::vector<std::string>{"the window's page"}));
}

TEST_F(PdfDocumentCommand, a_failed_document_print_is_the_export_failure_and_keeps_the_old_file) {
    write_file(target, "old");
    fail_document = true;
    ASSERT_TRUE(hand_over("<p>doc</p>"));
    EXPECT_EQ(export_to(target).error(), "Error printing to file");
    EXPECT_EQ(read_file(target), "old");
    // Only the old target remains, so the failed print left no temporary file beside it.
    EXPECT_EQ(testing::names_in(dir.path()).size(), 1u);
}

TEST_F(PdfDocumentCommand, the_document_must_come_as_bytes) {
    IpcCall call;
    call.command = "desktop_export_pdf_document";
    call.payload.json = {{"html", "<p>doc</p>"}};
    EXPECT_EQ(dispatch(std::move(call)).error(), "export_payload_must_be_binary");
}

} // namespace
} // namespace vt

/*
 * Calls the save and stream handlers directly, with scripted save dialogs and real files. A
 * request carries the suggested name and the extension in headers and the content as bytes; the
 * dialog's answer decides where the content goes. A plain save writes the body in one step, while
 * a stream asks once at its beginning, returns an id, takes parts under that id and is finished by
 * a commit. The recorded dialog requests show both what was asked and whether a dialog was reached
 * at all.
 */
#include "lib/export_commands.hpp"

#include "file_export/atomic_write.hpp"
#include "export_fakes.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;

// Scripted answers that also remember what each save dialog was asked.
class RecordingDialogs final : public DialogBackend {
  public:
    explicit RecordingDialogs(std::vector<std::optional<std::string>> answers) : m_answers(std::move(answers)) {}
    void message(const MessageDialogRequest&, std::function<void(std::string)> done) override { done("No"); }
    void save(const SaveDialogRequest& request, std::function<void(std::optional<std::string>)> done) override {
        asked.push_back(request);
        // The request is stored first, so the count minus one is the index of its answer: the
        // first dialog takes answer 0. Once the answers run out, a dialog counts as cancelled.
        done(asked.size() <= m_answers.size() ? m_answers[asked.size() - 1] : std::nullopt);
    }
    void open(const OpenDialogRequest&, std::function<void(std::vector<std::string>)> done) override { done({}); }

    std::vector<SaveDialogRequest> asked;

  private:
    std::vector<std::optional<std::string>> m_answers;
};

struct SaveExportFixture {
    TempDir dir;
    testing::InlineRuntime runtime;
    // Shared with the services, so a test can read the recorded requests after the handler has
    // run.
    std::shared_ptr<RecordingDialogs> dialogs;
    ExportCommandServices services;

    explicit SaveExportFixture(std::vector<std::optional<std::string>> answers)
        : dialogs(std::make_shared<RecordingDialogs>(std::move(answers))) {
        services.dialogs = dialogs;
        services.replace_question = [](const std::string& name) { return name; };
    }

    // Builds a request for a save. The stream tests pass it to the begin handler as well, which
    // works because the handlers are called directly and not looked up by the command name.
    static IpcCall call(std::string name, std::string extension, std::vector<std::uint8_t> body) {
        IpcCall call;
        call.command = "desktop_save_export";
        call.caller = {"main", "vantrel-app://localhost", true};
        call.headers["x-vantrel-export-filename"] = std::move(name);
        call.headers["x-vantrel-export-extension"] = std::move(extension);
        call.payload.is_bytes = true;
        call.payload.bytes = std::move(body);
        return call;
    }
};

TEST(DesktopSaveExport, shows_the_suggested_name_with_one_filter_and_writes_the_bytes) {
    TempDir dir;
    const std::string target = (dir.path() / "Notes.docx").string();
    SaveExportFixture f({target});
    // The name arrives percent-encoded: %E6%96%87 is one character of three UTF-8 bytes and %20 a
    // space. The dialog must be given the decoded text.
    auto call = SaveExportFixture::call("%E6%96%87%20Notes.docx", "docx", {'P', 'K', 3, 4, 0});
    auto saved = desktop_save_export(call, f.runtime, f.services);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, true);
    ASSERT_EQ(f.dialogs->asked.size(), 1u);
    const SaveDialogRequest& asked = f.dialogs->asked.front();
    EXPECT_EQ(asked.title, "");
    EXPECT_EQ(asked.default_path, "\xE6\x96\x87 Notes.docx");
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters.front().name, "DOCX");
    EXPECT_EQ(asked.filters.front().extensions, std::vector<std::string>{"docx"});
    // The explicit length of 5 keeps the final zero byte, which would otherwise end the string
    // after four.
    EXPECT_EQ(read_file(target), std::string("PK\x03\x04\x00", 5));
    EXPECT_TRUE(call.payload.bytes.empty()) << "the body is moved to the writer, not copied";
}

TEST(DesktopSaveExport, a_name_typed_without_the_extension_gets_it) {
    TempDir dir;
    SaveExportFixture f({(dir.path() / "Notes").string()});
    auto call = SaveExportFixture::call("Notes.md", "md", {'#'});
    ASSERT_TRUE(desktop_save_export(call, f.runtime, f.services));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Notes.md"});
}

// Cancelling is a successful result with the value false, not an error.
TEST(DesktopSaveExport, cancelling_the_dialog_answers_false_and_writes_nothing) {
    SaveExportFixture f({std::nullopt});
    auto call = SaveExportFixture::call("Notes.md", "md", {'#'});
    auto saved = desktop_save_export(call, f.runtime, f.services);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, false);
    EXPECT_TRUE(names_in(f.dir.path()).empty());
}

TEST(DesktopSaveExport, a_bad_request_fails_before_any_dialog) {
    SaveExportFixture f({std::nullopt});
    // The extension is compared with its case, so "MD" is refused although "md" is supported.
    auto call = SaveExportFixture::call("Notes.md", "MD", {'#'});
    auto saved = desktop_save_export(call, f.runtime, f.services);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "export_extension_unsupported");
    EXPECT_TRUE(f.dialogs->asked.empty());
}

TEST(DesktopSaveExport, one_byte_over_512_mib_is_refused_after_the_dialog) {
    TempDir dir;
    SaveExportFixture f({(dir.path() / "big.zip").string()});
    // The whole oversized body is really held in memory here, so this test needs more than 512
    // MiB.
    auto call = SaveExportFixture::call("big.zip", "zip", std::vector<std::uint8_t>(atomic_file_max_bytes + 1, 1));
    auto saved = desktop_save_export(call, f.runtime, f.services);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "export_output_too_large");
    // One recorded dialog shows that the size is checked after the user has chosen a path, and the
    // empty folder below shows that no partial file remains.
    EXPECT_EQ(f.dialogs->asked.size(), 1u);
    EXPECT_TRUE(names_in(dir.path()).empty());
}

// Builds one part of a stream. The id in the header ties it to the open stream, so it needs no
// file name or extension.
IpcCall stream_part(const std::string& id, std::vector<std::uint8_t> bytes) {
    IpcCall call;
    call.command = "desktop_export_stream_append";
    call.headers[std::string(EXPORT_STREAM_HEADER)] = id;
    call.payload.is_bytes = true;
    call.payload.bytes = std::move(bytes);
    return call;
}

TEST(DesktopExportStream, asks_once_then_writes_the_parts_in_order) {
    TempDir dir;
    const std::string target = (dir.path() / "library.zip").string();
    SaveExportFixture f({target});
    ExportStreams streams;
    // The body is empty because the content follows in the parts.
    auto begin = SaveExportFixture::call("vantrel-export-2026-12-17.zip", "zip", {});
    auto id = desktop_export_stream_begin(begin, f.runtime, f.services, streams);
    ASSERT_TRUE(id) << id.error();
    ASSERT_TRUE(id->is_string());
    ASSERT_EQ(f.dialogs->asked.size(), 1u);
    EXPECT_EQ(f.dialogs->asked.front().default_path, "vantrel-export-2026-12-17.zip");
    // The pieces have different lengths and one holds control bytes, so a lost, reordered or
    // altered part would show in the joined file.
    for (std::string part : {"PK", "\x03\x04", "rest"}) {
        auto call = stream_part(id->get<std::string>(), {part.begin(), part.end()});
        ASSERT_TRUE(desktop_export_stream_append(call, f.runtime, streams));
    }
    // The target is read only after the commit, which finishes the stream.
    ASSERT_TRUE(streams.commit(id->get<std::string>()));
    EXPECT_EQ(read_file(target), "PK\x03\x04rest");
    EXPECT_EQ(f.dialogs->asked.size(), 1u);

    // The commit ended the stream, so its id is no longer known and a late part is refused.
    auto unknown = stream_part(id->get<std::string>(), {'x'});
    EXPECT_EQ(desktop_export_stream_append(unknown, f.runtime, streams).error(), "export_stream_unknown");
}

// Null in place of an id tells the caller that the user cancelled. The result is still a success,
// and no stream stays open that would have to be closed.
TEST(DesktopExportStream, a_cancelled_dialog_answers_null_and_opens_nothing) {
    SaveExportFixture f({std::nullopt});
    ExportStreams streams;
    auto begin = SaveExportFixture::call("library.zip", "zip", {});
    auto id = desktop_export_stream_begin(begin, f.runtime, f.services, streams);
    ASSERT_TRUE(id);
    EXPECT_TRUE(id->is_null());
    EXPECT_EQ(streams.open_count(), 0u);
    EXPECT_TRUE(names_in(f.dir.path()).empty());
}

} // namespace
} // namespace vt

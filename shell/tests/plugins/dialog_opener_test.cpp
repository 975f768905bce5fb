#include "framework/plugins/dialog/dialog_plugin.hpp"
#include "framework/plugins/opener/opener_plugin.hpp"
#include "plugin_harness.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vt {
namespace {

using testing::call_plugin;

// Takes the answers as JSON text, one entry for each dialog shown. The question about replacing a
// file is left unset; the test that needs it builds its own options.
DialogPluginOptions scripted_options(const std::string& answers) {
    return {make_scripted_dialog_backend(answers), std::make_shared<SavePathRecord>(), {}};
}

TEST(DialogPlugin, answers_what_the_dialog_answered) {
    // Each call uses up the next entry: a button name, a path, a list for a multiple choice, or
    // null for a dismissed dialog.
    DialogPlugin plugin(scripted_options(R"(["Cancel", "/tmp/out.md", ["/a.md", "/b.md"], null, "/only"])"));
    EXPECT_EQ(call_plugin(plugin, "message", {{"message", "Discard?"}, {"buttons", "OkCancel"}}).value(),
              "Cancel");
    EXPECT_EQ(
        call_plugin(plugin, "save", {{"filters", {{{"name", "Markdown"}, {"extensions", {"md"}}}}}}).value(),
        "/tmp/out.md");
    // With multiple set the answer is a list of paths; without it, a single path or null.
    EXPECT_EQ(call_plugin(plugin, "open", {{"multiple", true}}).value(), Json({"/a.md", "/b.md"}));
    EXPECT_EQ(call_plugin(plugin, "open", {{"directory", true}}).value(), nullptr);
    EXPECT_EQ(call_plugin(plugin, "open", Json::object()).value(), "/only");
    // Answers ran out: dialogs count as dismissed.
    EXPECT_EQ(call_plugin(plugin, "message", {{"message", "Sure?"}, {"buttons", "YesNo"}}).value(), "No");
    EXPECT_EQ(call_plugin(plugin, "save", Json::object()).value(), nullptr);
}

TEST(DialogPlugin, malformed_arguments_are_refused_without_a_dialog) {
    // The only answer serves as a probe: had a refused call opened a dialog, the valid call at the
    // end would no longer get Ok.
    DialogPlugin plugin(scripted_options(R"(["Ok"])"));
    // In turn: no message, an unknown kind, an unknown button set, filters that are not a list,
    // and a multiple that is not a boolean.
    const std::vector<std::pair<std::string, Json>> cases = {
        {"message", Json::object()},
        {"message", {{"message", "x"}, {"kind", "fatal"}}},
        {"message", {{"message", "x"}, {"buttons", "Maybe"}}},
        {"save", {{"filters", "md"}}},
        {"open", {{"multiple", "yes"}}},
    };
    for (const auto& [command, args] : cases)
        EXPECT_FALSE(call_plugin(plugin, command, args)) << args.dump();
    // The scripted answer was not used up by any of them.
    EXPECT_EQ(call_plugin(plugin, "message", {{"message", "x"}}).value(), "Ok");
}

TEST(DialogPlugin, save_appends_the_only_filters_extension_and_asks_before_replacing_that_file) {
    const auto folder = std::filesystem::temp_directory_path() / ("vt-dialog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Exists under its full name with extension, while the script answers without one. The check
    // for an existing file must therefore come after the extension is added.
    std::ofstream(folder / "taken.pdf") << "%PDF-";
    const std::string base = folder.string();
    // Per save: the chosen path, then the answer to the replace question if asked.
    const Json answers = {base + "/fresh", base + "/taken", "No", base + "/taken", "Yes", base + "/Typed.PDF",
                          base + "/two"};
    auto record = std::make_shared<SavePathRecord>();
    std::vector<std::string> asked;
    // The callback gets the bare file name and returns the text of the question; here it also
    // records each time it is asked.
    DialogPlugin plugin(DialogPluginOptions{make_scripted_dialog_backend(answers.dump()), record,
                                            [&asked](const std::string& name) {
                                                asked.push_back(name);
                                                return "replace " + name + "?";
                                            }});
    const Json pdf = {{"filters", {{{"name", "PDF"}, {"extensions", {"pdf"}}}}}};
    // With two extensions there is no single one to add, so the path must come back as typed.
    const Json two = {{"filters", {{{"name", "Docs"}, {"extensions", {"md", "txt"}}}}}};

    // fresh becomes fresh.pdf, which does not exist, so no question is asked and no extra answer
    // is used.
    EXPECT_EQ(call_plugin(plugin, "save", pdf).value(), base + "/fresh.pdf");
    EXPECT_EQ(record->take(""), base + "/fresh.pdf");
    EXPECT_EQ(call_plugin(plugin, "save", pdf).value(), nullptr); // declined: a cancel
    // A declined replacement leaves no path behind in the record.
    EXPECT_EQ(record->take(""), std::nullopt);
    // Same path again, but this time the script answers Yes.
    EXPECT_EQ(call_plugin(plugin, "save", pdf).value(), base + "/taken.pdf");
    // Two questions, one for each save to taken; the other saves add none.
    EXPECT_EQ(asked, (std::vector<std::string>{"taken.pdf", "taken.pdf"}));
    // An extension typed in another case counts as present, so no second one is added.
    EXPECT_EQ(call_plugin(plugin, "save", pdf).value(), base + "/Typed.PDF");
    EXPECT_EQ(call_plugin(plugin, "save", two).value(), base + "/two");
    // The record holds the latest answer once.
    EXPECT_EQ(record->take(""), base + "/two");
    EXPECT_EQ(record->take(""), std::nullopt);
    std::filesystem::remove_all(folder);
}

TEST(OpenerPlugin, opens_only_web_mail_and_phone_urls_within_scope) {
    const auto log =
        std::filesystem::temp_directory_path() / ("vt-opener-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(log);
    // The scope refuses one host, to tell a refusal by scope from one by scheme.
    OpenerPlugin plugin(make_recording_opener_backend(log.string()), [](std::string_view url) {
        return url.find("blocked.example") == std::string_view::npos;
    });

    // Schemes match in any case. Paths, file URLs, scripts and the application's own scheme are
    // refused even though the scope callback would let them through; only the last entry fails
    // because of its host.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://vantrel.app/docs", true},
        {"http://example.com/a?b=c", true},
        {"mailto:team@vantrel.app", true},
        {"tel:+33123456789", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"~/notes.md", false},
        {"javascript:alert(1)", false},
        {"vantrel://auth?code=1", false},
        {"https://blocked.example/", false},
    };
    std::vector<std::string> expected_log;
    for (const auto& [url, allowed] : cases) {
        auto answer = call_plugin(plugin, "open_url", {{"url", url}});
        EXPECT_EQ(answer.has_value(), allowed) << url;
        if (allowed)
            expected_log.push_back(url);
        else
            EXPECT_EQ(answer.error(), "Not allowed to open url " + url);
    }
    // The URL alone would be allowed; asking for a particular program is what gets the call
    // refused.
    EXPECT_FALSE(call_plugin(plugin, "open_url", {{"url", "https://vantrel.app"}, {"with", "firefox"}}));

    std::ifstream in(log);
    std::vector<std::string> recorded;
    for (std::string line; std::getline(in, line);)
        recorded.push_back(line);
    // Equality covers order as well, and shows that no refused URL reached the backend.
    EXPECT_EQ(recorded, expected_log);
    std::filesystem::remove(log);
}

TEST(OpenerPlugin, mail_links_go_out_with_the_message_fields_only) {
    // Kept here are to, cc, bcc, subject and body, matched in any case with their values still
    // percent-encoded. Everything else goes, and so does the question mark when no field remains.
    // URLs of other schemes pass unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"mailto:a@b.example?attach=/etc/passwd", "mailto:a@b.example"},
        {"MAILTO:a@b.example?subject=Hi&Attach=%2Fetc%2Fpasswd&body=x%20y&CC=c@d.example",
         "MAILTO:a@b.example?subject=Hi&body=x%20y&CC=c@d.example"},
        {"mailto:?to=a@b.example&bcc=e@f.example&in-reply-to=x&attachment=/tmp/x#frag",
         "mailto:?to=a@b.example&bcc=e@f.example"},
        {"mailto:a@b.example", "mailto:a@b.example"},
        {"https://vantrel.app/?attach=x", "https://vantrel.app/?attach=x"},
    };
    for (const auto& [url, sent] : cases)
        EXPECT_EQ(mailto_without_extra_fields(url), sent) << url;

    const auto log =
        std::filesystem::temp_directory_path() / ("vt-mailto-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(log);
    // Repeats the check through the plugin, with a scope that allows everything, to show that the
    // reduced URL is the one handed to the backend.
    OpenerPlugin plugin(make_recording_opener_backend(log.string()), [](std::string_view) { return true; });
    ASSERT_TRUE(call_plugin(plugin, "open_url", {{"url", "mailto:a@b.example?attach=/etc/passwd&subject=s"}}));
    std::ifstream in(log);
    std::string recorded;
    std::getline(in, recorded);
    // The dropped field came first, so the remaining one moves up behind the question mark.
    EXPECT_EQ(recorded, "mailto:a@b.example?subject=s");
    std::filesystem::remove(log);
}

TEST(OpenerPlugin, reveals_existing_items_by_absolute_path_only) {
    const auto dir = std::filesystem::temp_directory_path() / ("vt-reveal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Kept inside the folder so that one remove_all at the end takes it along.
    const auto log = dir / "opened.log";
    const auto note = dir / "note.md";
    // The temporary stream closes at the end of the statement, so the file is written before it is
    // revealed.
    std::ofstream(note) << "# Note\n";
    OpenerPlugin plugin(make_recording_opener_backend(log.string()), [](std::string_view) { return true; });

    EXPECT_TRUE(call_plugin(plugin, "reveal_item_in_dir", {{"path", note.string()}}));
    EXPECT_TRUE(call_plugin(plugin, "reveal_item_in_dir", {{"paths", {dir.string()}}}));
    // In turn: a relative path, an absolute path to nothing, an empty list, and no path at all.
    for (const Json& args : {Json{{"path", "note.md"}}, Json{{"path", (dir / "missing.md").string()}},
                             Json{{"paths", Json::array()}}, Json::object()}) {
        EXPECT_FALSE(call_plugin(plugin, "reveal_item_in_dir", args)) << args;
    }

    std::ifstream in(log);
    std::vector<std::string> recorded;
    for (std::string line; std::getline(in, line);)
        recorded.push_back(line);
    // Files and directories are both accepted, and the refused calls left no line.
    EXPECT_EQ(recorded, (std::vector<std::string>{"reveal " + note.string(), "reveal " + dir.string()}));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace vt

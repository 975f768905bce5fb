/*
 * Checks the answers and error texts of PathPlugin and UnsupportedPlugin, mostly from tables of
 * command, arguments and expected result. The base directories come from a function supplied here,
 * so those results don't depend on the user running the tests. Only `resolve` rests on the
 * process, through its working directory.
 */
#include "framework/plugins/path/path_plugin.hpp"
#include "framework/plugins/unsupported/unsupported_plugin.hpp"
#include "plugin_harness.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vt {
namespace {

using testing::call_plugin;

// Knows two directories and gives nothing for the others, which stands for a system that lacks
// them.
PathPlugin path_plugin() {
    return PathPlugin([](BaseDirectory directory) -> std::optional<std::filesystem::path> {
        if (directory == BaseDirectory::AppConfig)
            return "/home/u/.config/app.vantrel.desktop";
        if (directory == BaseDirectory::Home)
            return "/home/u";
        return std::nullopt;
    });
}

TEST(PathPlugin, answers_each_operation_on_the_path_text) {
    auto plugin = path_plugin();
    struct Case {
        const char* command;
        Json args;
        Json answer;
    };
    // A trailing slash is ignored, so the basename of "/a/b/" is "b" and its dirname "/a". An
    // extension is what follows the last dot, without the dot. Joining "/a", "b/", "", "../c" and
    // "d.md" skips the empty part and lets ".." cancel "b", giving "/a/c/d.md"; an absolute part
    // such as "/etc" discards what came before it.
    const Case cases[] = {
        {"basename", {{"path", "/a/b/report.md"}}, "report.md"},
        {"basename", {{"path", "/a/b/report.md"}, {"ext", ".md"}}, "report"},
        {"basename", {{"path", "/a/b/"}}, "b"},
        {"dirname", {{"path", "/a/b/report.md"}}, "/a/b"},
        {"dirname", {{"path", "/a/b/"}}, "/a"},
        {"extname", {{"path", "archive.tar.gz"}}, "gz"},
        {"is_absolute", {{"path", "/a"}}, true},
        {"is_absolute", {{"path", "a/b"}}, false},
        {"normalize", {{"path", "/a/./b/../c/"}}, "/a/c"},
        {"normalize", {{"path", ""}}, "."},
        {"join", {{"paths", {"/a", "b/", "", "../c", "d.md"}}}, "/a/c/d.md"},
        {"join", {{"paths", {"/a", "/etc"}}}, "/etc"},
        {"resolve_directory", {{"directory", static_cast<int>(BaseDirectory::AppConfig)}},
         "/home/u/.config/app.vantrel.desktop"},
        {"resolve_directory", {{"directory", static_cast<int>(BaseDirectory::Home)}, {"path", "notes/./a.md"}},
         "/home/u/notes/a.md"},
    };
    for (const auto& c : cases) {
        auto answer = call_plugin(plugin, c.command, c.args);
        ASSERT_TRUE(answer) << c.command << " " << c.args << ": " << answer.error();
        EXPECT_EQ(*answer, c.answer) << c.command << " " << c.args;
    }
    // Kept out of the table because the expected value has to be worked out from the current
    // directory at run time.
    auto resolved = call_plugin(plugin, "resolve", {{"paths", {"x", "y"}}});
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, (std::filesystem::current_path() / "x/y").string());
}

TEST(PathPlugin, refuses_what_has_no_answer) {
    auto plugin = path_plugin();
    struct Case {
        const char* command;
        Json args;
        const char* error;
    };
    // Two failures look alike but differ: Audio is a real directory value for which the lookup
    // gives nothing, while 99 is no such value at all. Likewise a missing key and a value of the
    // wrong type each have their own text. "report.md" has no parent because the answer comes from
    // the text alone and not from the disk.
    const Case cases[] = {
        {"basename", {{"path", "/"}}, "Couldn't get the basename"},
        {"dirname", {{"path", "/"}}, "Couldn't get the parent directory"},
        {"dirname", {{"path", "report.md"}}, "Couldn't get the parent directory"},
        {"extname", {{"path", "/a/README"}}, "Couldn't get the extension of the file"},
        {"resolve_directory", {{"directory", static_cast<int>(BaseDirectory::Audio)}}, "unknown path"},
        {"resolve_directory", {{"directory", 99}}, "unknown base directory 99"},
        {"basename", Json::object(), "invalid args `path` for command `basename`: command basename missing required key path"},
        {"join", {{"paths", "a/b"}}, "invalid args `paths` for command `join`: expected a sequence of strings"},
    };
    for (const auto& c : cases) {
        auto answer = call_plugin(plugin, c.command, c.args);
        ASSERT_FALSE(answer) << c.command << " " << c.args;
        EXPECT_EQ(answer.error(), c.error);
    }
}

TEST(UnsupportedPlugin, every_command_names_the_platform_gap) {
    UnsupportedPlugin tray("tray");
    // The made-up name gets the same answer as the others, so the plug-in refuses without looking
    // at which command was asked for.
    for (const char* command : {"new", "set_icon", "no_such_command"}) {
        auto answer = call_plugin(tray, command, Json::object());
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "unsupported_on_this_platform");
    }
}

} // namespace
} // namespace vt

/*
 * Checks the window and web view commands against a fake window whose state the tests set
 * directly. Each call names "main" as its caller, the directory turns that label into the fake,
 * and the plug-in's answer is compared as JSON. Both plug-ins read the same window, so a change
 * made through one command shows in the next.
 */
#include "framework/plugins/window/window_plugin.hpp"
#include "plugin_harness.hpp"

#include <gtest/gtest.h>

namespace vt {
namespace {

// State and screens are public so that a test can arrange them without going through a command.
class FakeWindow final : public Window {
  public:
    const std::string& label() const override { return m_label; }
    Result<WindowState> state() const override { return state_; }
    Result<Screens> screens() const override { return screens_; }
    Result<PhysicalPosition> cursor_position() const override { return PhysicalPosition{5, 6}; }
    Result<void> toggle_maximize() override {
        // Flips the flag without looking at `resizable`, so holding a fixed window still is left
        // to the plug-in.
        state_.maximized = !state_.maximized;
        return {};
    }
    Result<void> toggle_devtools() override { return {}; }

    WindowState state_;
    Screens screens_;

  private:
    std::string m_label = "main";
};

class WindowCommands : public ::testing::Test {
  protected:
    // The numbers fit together: the web view starts 28 below the top of the window's inner area,
    // and 820 - 28 leaves its height of 792.
    void SetUp() override {
        window.state_.title = "Vantrel";
        window.state_.inner_size = {1280, 820};
        window.state_.visible = true;
        window.state_.webview_position = {0, 28};
        window.state_.webview_size = {1280, 792};
        // Each entry gives position, size, work area position, work area size and scale. The left
        // work area is 40 shorter than its screen, so a test can tell the two apart.
        window.screens_.monitors = {
            {"left", {0, 0}, {1600, 1000}, {0, 0}, {1600, 960}, 1},
            {"right", {1600, 0}, {1920, 1080}, {1600, 0}, {1920, 1080}, 2},
        };
        // Primary and current are indexes into the list and differ on purpose, so mixing them up
        // would show.
        window.screens_.primary = 0;
        window.screens_.current = 1;
    }

    // Unlike call_plugin, this fills in the calling window, which commands without a `label` fall
    // back on. The callback writes to a local variable, so the plug-in has to answer before
    // invoke() returns; if it doesn't, the result is "no answer".
    Result<Json> call(Plugin& plugin, const std::string& command, Json args = Json::object()) {
        IpcCall ipc;
        ipc.command = "plugin:" + plugin.name() + "|" + command;
        ipc.payload.json = std::move(args);
        ipc.caller.window_label = "main";
        std::optional<Result<Json>> answer;
        plugin.invoke(command, std::move(ipc), [&](Result<Json> result) { answer = std::move(result); });
        return answer ? std::move(*answer) : Result<Json>(fail("no answer"));
    }

    FakeWindow window;
    // The lookup gives null for a label it doesn't know, and the second value lists the labels
    // that `get_all_windows` reports.
    WindowDirectory windows{[this](std::string_view label) -> Window* { return label == "main" ? &window : nullptr; },
                            {"main"}};
    WindowPlugin plugin{windows};
    WebviewPlugin webview{windows};
};

TEST_F(WindowCommands, the_page_reads_its_windows_size_and_state) {
    struct Case {
        const char* command;
        Json args;
        Json answer;
    };
    // The left screen covers x from 0 to 1599 and the right one starts at 1600, so 1700 falls on
    // the right. A point at -5 lies on neither, which is answered with null and not with an error.
    const Case cases[] = {
        {"inner_size", Json::object(), {{"width", 1280}, {"height", 820}}},
        {"inner_size", {{"label", "main"}}, {{"width", 1280}, {"height", 820}}},
        {"title", Json::object(), "Vantrel"},
        {"is_visible", Json::object(), true},
        {"is_maximized", Json::object(), false},
        {"get_all_windows", Json::object(), {"main"}},
        {"primary_monitor", Json::object(), Json::parse(R"({"name":"left","position":{"x":0,"y":0},
           "size":{"width":1600,"height":1000},"workArea":{"position":{"x":0,"y":0},
           "size":{"width":1600,"height":960}},"scaleFactor":1.0})")},
        {"monitor_from_point", {{"x", 1700}, {"y", 10}}, Json::parse(R"({"name":"right","position":{"x":1600,"y":0},
           "size":{"width":1920,"height":1080},"workArea":{"position":{"x":1600,"y":0},
           "size":{"width":1920,"height":1080}},"scaleFactor":2.0})")},
        {"monitor_from_point", {{"x", -5}, {"y", 10}}, nullptr},
        {"cursor_position", Json::object(), {{"x", 5}, {"y", 6}}},
    };
    for (const auto& c : cases) {
        auto answer = call(plugin, c.command, c.args);
        ASSERT_TRUE(answer) << c.command << ": " << answer.error();
        EXPECT_EQ(*answer, c.answer) << c.command;
    }
    EXPECT_EQ(call(plugin, "current_monitor")->at("name"), "right");
    EXPECT_EQ(call(plugin, "available_monitors")->size(), 2u);
}

TEST_F(WindowCommands, toggling_maximise_changes_the_state_the_page_reads_unless_the_window_is_fixed) {
    ASSERT_TRUE(call(plugin, "internal_toggle_maximize"));
    EXPECT_EQ(*call(plugin, "is_maximized"), true);
    ASSERT_TRUE(call(plugin, "internal_toggle_maximize"));
    EXPECT_EQ(*call(plugin, "is_maximized"), false);
    // A window of fixed size turns the toggle into a no-op: the command still succeeds, but the
    // state stays as it was.
    window.state_.resizable = false;
    ASSERT_TRUE(call(plugin, "internal_toggle_maximize"));
    EXPECT_EQ(*call(plugin, "is_maximized"), false);
}

TEST_F(WindowCommands, the_web_view_group_answers_for_the_one_web_view) {
    // The web view has no label of its own; it goes by that of the window holding it.
    EXPECT_EQ(*call(webview, "get_all_webviews"), Json::parse(R"([{"label":"main","windowLabel":"main"}])"));
    EXPECT_EQ(*call(webview, "webview_position"), (Json{{"x", 0}, {"y", 28}}));
    EXPECT_EQ(*call(webview, "webview_size"), (Json{{"width", 1280}, {"height", 792}}));
    EXPECT_TRUE(call(webview, "internal_toggle_devtools"));
}

TEST_F(WindowCommands, unknown_windows_and_mobile_commands_are_refused_plainly) {
    struct Case {
        Plugin* plugin;
        const char* command;
        Json args;
        const char* error;
    };
    // Each group answers only for its own commands: `webview_size` works on the web view plug-in
    // but is unknown to the window one, and `inner_size` the other way round. Mobile commands get
    // a text of their own instead of "not found". A number sent as a string is refused, not
    // converted.
    const Case cases[] = {
        {&plugin, "inner_size", {{"label", "settings"}}, "window not found: settings"},
        {&plugin, "activity_name", Json::object(), "unsupported_on_this_platform"},
        {&plugin, "scene_identifier", Json::object(), "unsupported_on_this_platform"},
        {&plugin, "monitor_from_point", {{"x", "1"}, {"y", 2}},
         "invalid args `x` for command `monitor_from_point`: expected a number"},
        {&plugin, "webview_size", Json::object(), "Command plugin:window|webview_size not found"},
        {&webview, "inner_size", Json::object(), "Command plugin:webview|inner_size not found"},
    };
    for (const auto& c : cases) {
        auto answer = call(*c.plugin, c.command, c.args);
        ASSERT_FALSE(answer) << c.command;
        EXPECT_EQ(answer.error(), c.error);
    }
}

} // namespace
} // namespace vt

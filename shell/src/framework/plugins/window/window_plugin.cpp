/*
 * Answers the page's questions about windows, web views and monitors by reading a fresh state from
 * the window and turning it into JSON. Each plug-in hands the command to one function that returns
 * a single Result, and invoke passes that to the reply before it returns. target_window picks the
 * window, and plain state reads go through one table that both groups share, each group letting
 * through its own names.
 */
#include "framework/plugins/window/window_plugin.hpp"

#include "framework/plugins/support/plugin_args.hpp"
#include "framework/plugins/unsupported/unsupported_plugin.hpp"

#include <map>

namespace vt {
namespace {

Json size_json(PhysicalSize size) {
    return {{"width", size.width}, {"height", size.height}};
}

Json position_json(PhysicalPosition position) {
    return {{"x", position.x}, {"y", position.y}};
}

// Current, primary, listed and point lookups all answer through this function, so a change of
// shape here reaches each of them.
Json monitor_json(const Monitor& monitor) {
    return {{"name", monitor.name},
            {"position", position_json(monitor.position)},
            {"size", size_json(monitor.size)},
            {"workArea", {{"position", position_json(monitor.work_position)}, {"size", size_json(monitor.work_size)}}},
            {"scaleFactor", monitor.scale_factor}};
}

// Null both for no index and for one past the list: with two monitors, index 2 gives null instead
// of reading beyond the end.
Json optional_monitor(const Screens& screens, std::optional<std::size_t> index) {
    return index && *index < screens.monitors.size() ? monitor_json(screens.monitors[*index]) : Json(nullptr);
}

// Left and top edges belong to the monitor, right and bottom do not, so neighbours never both
// claim a point. With a monitor at x 0 and width 1920, x 1919.5 is inside, and 1920 falls to a
// neighbour that starts there.
bool contains(const Monitor& monitor, double x, double y) {
    return x >= monitor.position.x && y >= monitor.position.y && x < monitor.position.x + monitor.size.width &&
           y < monitor.position.y + monitor.size.height;
}

using StateQuery = Json (*)(const WindowState&);

// Built once, on first use. The lambdas capture nothing, which lets them convert to plain function
// pointers, and the string_view keys point at literals that live as long as the program. A new
// state read needs just an entry here, but a name starting with "webview_" is refused by the
// window group and must also be let through in webview_command.
const std::map<std::string_view, StateQuery>& state_queries() {
    static const std::map<std::string_view, StateQuery> queries{
        {"inner_size", [](const WindowState& s) { return size_json(s.inner_size); }},
        {"outer_size", [](const WindowState& s) { return size_json(s.outer_size); }},
        {"inner_position", [](const WindowState& s) { return position_json(s.inner_position); }},
        {"outer_position", [](const WindowState& s) { return position_json(s.outer_position); }},
        {"scale_factor", [](const WindowState& s) { return Json(s.scale_factor); }},
        {"title", [](const WindowState& s) { return Json(s.title); }},
        {"theme", [](const WindowState& s) { return Json(s.theme); }},
        {"is_visible", [](const WindowState& s) { return Json(s.visible); }},
        {"is_focused", [](const WindowState& s) { return Json(s.focused); }},
        {"is_maximized", [](const WindowState& s) { return Json(s.maximized); }},
        {"is_minimized", [](const WindowState& s) { return Json(s.minimized); }},
        {"is_fullscreen", [](const WindowState& s) { return Json(s.fullscreen); }},
        {"is_decorated", [](const WindowState& s) { return Json(s.decorated); }},
        {"is_resizable", [](const WindowState& s) { return Json(s.resizable); }},
        {"is_maximizable", [](const WindowState& s) { return Json(s.resizable); }},
        {"is_minimizable", [](const WindowState&) { return Json(true); }},
        {"is_closable", [](const WindowState& s) { return Json(s.closable); }},
        {"is_always_on_top", [](const WindowState& s) { return Json(s.always_on_top); }},
        {"is_enabled", [](const WindowState&) { return Json(true); }},
        {"webview_position", [](const WindowState& s) { return position_json(s.webview_position); }},
        {"webview_size", [](const WindowState& s) { return size_json(s.webview_size); }},
    };
    return queries;
}

// The window the call names, or the caller's own.
Result<Window*> target_window(const WindowDirectory& windows, const PluginArgs& args, const IpcCall& call) {
    // A label that cannot be read fails the call; it does not fall back to the caller's window,
    // which could answer for the wrong one.
    auto label = args.optional_string("label");
    if (!label)
        return fail(label.error());
    // value_or returns a temporary string; binding it to a const reference keeps it alive until
    // the function ends.
    const std::string& name = label->value_or(call.caller.window_label);
    Window* window = windows.find(name);
    if (!window)
        return fail("window not found: " + name);
    return window;
}

// Commands that need no window are answered first, so a bad label cannot fail them. The window is
// resolved before the name is looked up, so an unknown command with an unknown label reports the
// label.
Result<Json> window_command(const std::string& command, const WindowDirectory& windows, const IpcCall& call) {
    if (command == "activity_name" || command == "scene_identifier")
        return fail(std::string(UNSUPPORTED_ON_THIS_PLATFORM));
    if (command == "get_all_windows")
        return Json(windows.labels);

    const PluginArgs args(command, call.payload.json);
    auto window = target_window(windows, args, call);
    if (!window)
        return fail(window.error());

    // A window that cannot be resized is left as it is, and the page still gets null, the same
    // answer as after a toggle.
    if (command == "internal_toggle_maximize") {
        auto state = (*window)->state();
        if (!state)
            return fail(state.error());
        if (state->resizable) {
            if (auto toggled = (*window)->toggle_maximize(); !toggled)
                return fail(toggled.error());
        }
        return Json(nullptr);
    }
    if (command == "cursor_position") {
        auto cursor = (*window)->cursor_position();
        if (!cursor)
            return fail(cursor.error());
        return position_json(*cursor);
    }
    if (command == "current_monitor" || command == "primary_monitor" || command == "available_monitors" ||
        command == "monitor_from_point") {
        // One reading serves all four commands, so the current and primary indexes are applied to
        // the very list they came with.
        auto screens = (*window)->screens();
        if (!screens)
            return fail(screens.error());
        if (command == "current_monitor")
            return optional_monitor(*screens, screens->current);
        if (command == "primary_monitor")
            return optional_monitor(*screens, screens->primary);
        if (command == "available_monitors") {
            Json monitors = Json::array();
            for (const auto& monitor : screens->monitors)
                monitors.push_back(monitor_json(monitor));
            return monitors;
        }
        const Json& x = args.value("x");
        const Json& y = args.value("y");
        // Names the first bad key: with both missing the message is about x, and y is named only
        // when x is a number.
        if (!x.is_number() || !y.is_number())
            return fail(args.invalid(x.is_number() ? "y" : "x", "expected a number"));
        // The first match in list order wins if monitors overlap; a point outside all of them ends
        // in null.
        for (const auto& monitor : screens->monitors) {
            if (contains(monitor, x.get<double>(), y.get<double>()))
                return monitor_json(monitor);
        }
        return Json(nullptr);
    }
    const auto query = state_queries().find(command);
    // The shared table also holds the web view's entries, so they are turned away by prefix:
    // "webview_size" is not found in this group. The test comes before the state is read, so a
    // wrong name costs no query to the window.
    if (query == state_queries().end() || command.starts_with("webview_"))
        return fail("Command plugin:window|" + command + " not found");
    auto state = (*window)->state();
    if (!state)
        return fail(state.error());
    return query->second(*state);
}

// Follows the same order as window_command: the list first, then the window, then the command
// name.
Result<Json> webview_command(const std::string& command, const WindowDirectory& windows, const IpcCall& call) {
    if (command == "get_all_webviews") {
        // One web view per window, under the window's label.
        Json webviews = Json::array();
        for (const auto& label : windows.labels)
            webviews.push_back({{"label", label}, {"windowLabel", label}});
        return webviews;
    }
    const PluginArgs args(command, call.payload.json);
    auto window = target_window(windows, args, call);
    if (!window)
        return fail(window.error());
    if (command == "internal_toggle_devtools") {
        if (auto toggled = (*window)->toggle_devtools(); !toggled)
            return fail(toggled.error());
        return Json(nullptr);
    }
    // Lets through just the two web-view entries of the shared table. Without this test, "title"
    // would be answered here too.
    if (command != "webview_position" && command != "webview_size")
        return fail("Command plugin:webview|" + command + " not found");
    auto state = (*window)->state();
    if (!state)
        return fail(state.error());
    // at cannot throw, since both names that get this far are keys of the table.
    return state_queries().at(command)(*state);
}

} // namespace

// The call stays in this frame while window_command runs, which PluginArgs relies on because it
// keeps a reference to the JSON.
void WindowPlugin::invoke(const std::string& command, IpcCall call, IpcReply reply) {
    reply(window_command(command, m_windows, call));
}

void WebviewPlugin::invoke(const std::string& command, IpcCall call, IpcReply reply) {
    reply(webview_command(command, m_windows, call));
}

} // namespace vt

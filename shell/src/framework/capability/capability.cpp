/*
 * Turns a fixed table of plug-in commands and the build's origins into a Capability, then answers
 * questions against it. make_app_capability() joins the table into full command names in a set and
 * derives the URL patterns. check_plugin_call() decides on a call by its caller and name, while
 * the two URL checks hand their own pattern list to the URL matcher. The checks only read the
 * Capability, and what is not listed is refused.
 */
#include "framework/capability/capability.hpp"

#include "framework/capability/url_scope.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace vt {

namespace {

// The initializer_list only refers to its elements, so a grant belongs in a table that lives as
// long as the program, like the one below.
struct PluginGrant {
    std::string_view plugin;
    std::initializer_list<std::string_view> commands;
};

// The resolved table: core defaults, the plug-ins' default sets, SQL execute,
// process restart (not exit) and HTTP fetch. Setters and actions of windows
// and web views, dialog ask/confirm, process exit and logging are absent.
const std::array<PluginGrant, 16> granted_commands{{
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "framework_version"}},
    {"deep-link", {"get_current"}},
    {"dialog", {"message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"http", {"fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body", "fetch_send"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"process", {"restart"}},
    {"resources", {"close"}},
    {"sql", {"close", "execute", "load", "select"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
      "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window", {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
                "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
                "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
                "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
                "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
                "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
                "scale_factor",       "scene_identifier",   "theme",           "title"}},
}};

std::string scope_of_origin(std::string_view origin) {
    std::string pattern(origin);
    while (pattern.ends_with("/"))
        pattern.pop_back();
    return pattern + "/**";
}

// "plugin:window|close" -> "window:allow-close", the permission a grant of
// that command would name.
std::string permission_for(std::string_view command) {
    // Used for the error text only and has no say in the decision. For
    // "plugin:window|get_all_windows" the bar is at 13 and the prefix is 7 long, so the plug-in
    // name is the 6 characters "window" and the result is "window:allow-get-all-windows".
    constexpr std::string_view prefix = "plugin:";
    const auto bar = command.find('|');
    // Once the prefix is known to match, the bar must lie behind it, so the length bar -
    // prefix.size() below cannot wrap around.
    if (!command.starts_with(prefix) || bar == std::string_view::npos)
        return "none";
    std::string action(command.substr(bar + 1));
    std::ranges::replace(action, '_', '-');
    return std::string(command.substr(prefix.size(), bar - prefix.size())) + ":allow-" + action;
}

// One matching pattern is enough, and an empty list matches nothing.
bool matches_any(const std::vector<std::string>& patterns, std::string_view url) {
    return std::ranges::any_of(patterns,
                               [&](const std::string& pattern) { return url_matches_pattern(url, pattern); });
}

} // namespace

Capability make_app_capability(const CapabilityOrigins& origins) {
    Capability capability;
    capability.window_label = "main";
    capability.local_origin = origins.app_origin;
    // Names are stored exactly as the page sends them, for example "plugin:http|fetch", so that
    // the check is a plain set lookup.
    for (const auto& grant : granted_commands) {
        for (const auto command : grant.commands)
            capability.commands.insert("plugin:" + std::string(grant.plugin) + "|" + std::string(command));
    }
    capability.http_scope = {scope_of_origin(origins.service), scope_of_origin(origins.image_host)};
    // Without a development origin the HTTP scope holds just the service and the image host.
    if (origins.development)
        capability.http_scope.push_back(scope_of_origin(*origins.development));
    capability.opener_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
    return capability;
}

// The tests run in the order window, frame, origin, command, and the first that fails supplies the
// message, so a caller in the wrong place learns nothing about which commands are granted.
Result<void> check_plugin_call(const Capability& capability, const IpcCaller& caller,
                               std::string_view command) {
    const std::string name(command);
    if (caller.window_label != capability.window_label)
        return fail(name + " not allowed on window \"" + caller.window_label + "\"");
    if (!caller.top_frame)
        return fail(name + " not allowed from a sub-frame");
    // Compared as text, with no normalising: the caller's origin must be spelt exactly like
    // app_origin, without an extra trailing slash.
    if (caller.origin != capability.local_origin)
        return fail(name + " not allowed from origin \"" + caller.origin + "\"");
    // The set's transparent comparator lets the string_view be looked up without a copy.
    // "plugin:process|exit" is not in the table, so its error ends in "process:allow-exit".
    if (!capability.commands.contains(command))
        return fail(name +
                    " not allowed. Permissions associated with this command: " + permission_for(command));
    return {};
}

// A URL that cannot be parsed matches no pattern and is refused, here and in the opener check.
bool http_url_allowed(const Capability& capability, std::string_view url) {
    return matches_any(capability.http_scope, url);
}

bool opener_url_allowed(const Capability& capability, std::string_view url) {
    return matches_any(capability.opener_scope, url);
}

} // namespace vt

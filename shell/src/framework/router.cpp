/*
 * Decides who handles a page's call and refuses it with an error reply when a gate fails. The
 * caller is checked first; a plain command then goes to the command handler, while a plug-in
 * command must also pass the grant check before it reaches the event code or a registered plug-in.
 * Event commands change the listener registry or send through the event sink.
 */
#include "framework/router.hpp"

#include "framework/ipc_message.hpp"

namespace vt {

namespace {

// Reserved: route handles this name before it looks in the plug-in map, so a plug-in registered
// under it would never be called. add_plugin therefore refuses it.
constexpr std::string_view event_plugin = "event";

// {event: string, <id_key>: integer}
Result<std::pair<std::string, std::int64_t>> event_arguments(const IpcCall& call, const char* id_key) {
    const Json& args = call.payload.json;
    // find on JSON that is not an object gives end(), so a null or array payload falls into the
    // same refusal as a missing key.
    auto event = args.find("event");
    auto id = args.find(id_key);
    if (call.payload.is_bytes || event == args.end() || !event->is_string() || id == args.end() ||
        !id->is_number_integer()) {
        return fail("invalid args for command " + call.command + ": expected event (string) and " + id_key +
                    " (integer)");
    }
    return std::pair{event->get<std::string>(), id->get<std::int64_t>()};
}

} // namespace

IpcRouter::IpcRouter(std::string app_origin, PluginCallCheck check_plugin_call)
    : m_app_origin(std::move(app_origin)), m_check_plugin_call(std::move(check_plugin_call)) {}

// The first plug-in under a name stays; a second one is refused and the map is left unchanged.
Result<void> IpcRouter::add_plugin(std::shared_ptr<Plugin> plugin) {
    auto name = plugin->name();
    if (name == event_plugin || m_plugins.contains(name))
        return fail("plugin " + name + " is already registered");
    m_plugins.emplace(std::move(name), std::move(plugin));
    return {};
}

void IpcRouter::route(IpcCall call, IpcReply reply) {
    if (auto allowed = check_ipc_caller(call.caller, m_app_origin); !allowed) {
        reply(fail(allowed.error()));
        return;
    }

    auto plugin_command = parse_plugin_command(call.command);
    if (!plugin_command) {
        // The call moves on: a body of hundreds of megabytes is never copied.
        const std::string command = call.command;
        // The call is moved but reply is passed as it is, so it can still be used here when the
        // handler returns false to say it does not know the command.
        if (!m_command_handler || !m_command_handler(std::move(call), reply)) {
            reply(fail("Command " + command + " not found"));
        }
        return;
    }

    // With no check installed, plug-in calls are refused, event commands included.
    if (!m_check_plugin_call) {
        reply(fail(call.command + " not allowed"));
        return;
    }
    // The check gets the full command text, not the parsed parts, and must come before the call is
    // moved into the plug-in below.
    if (auto granted = m_check_plugin_call(call.caller, call.command); !granted) {
        reply(fail(granted.error()));
        return;
    }
    if (plugin_command->plugin == event_plugin) {
        route_event_command(plugin_command->command, call, reply);
        return;
    }
    // Looked up after the grant check, so a caller without a grant gets that refusal whether or
    // not the plug-in exists.
    auto plugin = m_plugins.find(plugin_command->plugin);
    if (plugin == m_plugins.end()) {
        reply(fail("plugin " + plugin_command->plugin + " not found"));
        return;
    }
    plugin->second->invoke(plugin_command->command, std::move(call), std::move(reply));
}

void IpcRouter::route_event_command(const std::string& command, const IpcCall& call, const IpcReply& reply) {
    if (command == "listen") {
        auto args = event_arguments(call, "handler");
        if (!args)
            return reply(fail(args.error()));
        m_events.listen(args->first, args->second);
        // The page's own handler number doubles as the event id: listen with handler 7 answers 7,
        // and unlisten later passes 7 as eventId.
        return reply(Json(args->second));
    }
    if (command == "unlisten") {
        auto args = event_arguments(call, "eventId");
        if (!args)
            return reply(fail(args.error()));
        m_events.unlisten(args->first, args->second);
        return reply(Json(nullptr));
    }
    if (command == "emit" || command == "emit_to")
        return emit_event(command, call, reply);
    reply(fail("Command " + call.command + " not found"));
}

// emit {event, payload?}; emit_to {target, event, payload?}, where target is
// a window or web-view label, or {kind, label?} with kind "Any", "App",
// "Window", "Webview" or "WebviewWindow". The calling page is the only
// listener there is; a label of another window reaches nobody.
void IpcRouter::emit_event(const std::string& command, const IpcCall& call, const IpcReply& reply) {
    const Json& args = call.payload.json;
    const auto event = args.is_object() ? args.find("event") : args.end();
    // The order matters: the iterator is read only after the comparison with end(), and the text
    // only once it is known to be a string.
    if (call.payload.is_bytes || !args.is_object() || event == args.end() || !event->is_string() ||
        event->get_ref<const std::string&>().empty()) {
        return reply(fail("invalid args for command " + call.command + ": expected event (a non-empty string)"));
    }
    const std::string& page = call.caller.window_label;
    bool reaches_page = true;
    if (command == "emit_to") {
        const auto target = args.find("target");
        if (target == args.end())
            return reply(fail("invalid args for command " + call.command + ": expected target"));
        // A bare label reaches the page only if it is the caller's own: from "main", the target
        // "main" is delivered and "other" is not.
        if (target->is_string()) {
            reaches_page = *target == page;
        } else if (target->is_object()) {
            const std::string kind = target->value("kind", "");
            if (kind == "Any" || kind == "App")
                reaches_page = true;
            else if (kind == "AnyLabel" || kind == "Window" || kind == "Webview" || kind == "WebviewWindow")
                reaches_page = target->value("label", "") == page;
            else
                return reply(fail("invalid args for command " + call.command + ": unknown target kind " + kind));
        } else {
            return reply(fail("invalid args for command " + call.command +
                              ": expected target (a label or {kind, label})"));
        }
    }
    // A label that is not the caller's, or no sink, is not an error: nothing is sent and the page
    // still gets null. A missing payload is delivered as null.
    if (reaches_page && m_event_sink)
        m_event_sink->emit(event->get<std::string>(), args.value("payload", Json(nullptr)));
    reply(Json(nullptr));
}

} // namespace vt

/*
 * Answers a page's dialog commands: it checks the arguments, fills a request and hands it to the
 * dialog backend with a callback that sends the reply. Bad arguments are answered with an error
 * before a dialog is asked for. The title is read for every command, the default path and filters
 * for all but "message", so an unknown command with a malformed filter reports the filter. A save
 * also goes into the shared record of answered paths, under the window that called.
 */
#include "framework/plugins/dialog/dialog_plugin.hpp"

#include "framework/plugins/support/plugin_args.hpp"
#include "platform/save_dialog.hpp"

namespace vt {
namespace {

// Without the IPC object the script leaves the page's own alert in place. A missing or undefined
// message shows as empty text, while alert(null) shows "null". A failed call is only logged, since
// alert has no way to report it.
constexpr std::string_view ALERT_SCRIPT = R"JS((() => {
  const ipc = window.__VANTREL_IPC__;
  if (!ipc) return;
  window.alert = function alert(message) {
    const text = message === undefined ? '' : String(message);
    ipc.invoke('plugin:dialog|message', { message: text }).catch((error) => console.error(error));
  };
})();
)JS";

// A null value means no filters. One malformed entry fails the whole list instead of being
// skipped.
Result<std::vector<FileFilter>> read_filters(const PluginArgs& args) {
    std::vector<FileFilter> filters;
    const Json& list = args.value("filters");
    if (list.is_null())
        return filters;
    if (!list.is_array())
        return fail(args.invalid("filters", "expected a list"));
    for (const auto& entry : list) {
        // A missing key reads as null here and so fails its type test. The object test must come
        // first, and the plain lookups below rely on both keys being present.
        if (!entry.is_object() || !entry.value("name", Json()).is_string() ||
            !entry.value("extensions", Json()).is_array()) {
            return fail(args.invalid("filters", "expected {name, extensions}"));
        }
        FileFilter filter{entry["name"].get<std::string>(), {}};
        for (const auto& extension : entry["extensions"]) {
            if (!extension.is_string())
                return fail(args.invalid("filters", "extensions must be strings"));
            filter.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

// Turns an optional string argument into one of the listed values. The outer result holds a
// reading error, the inner optional tells whether the argument was given. For "kind", no argument
// gives Info, "error" gives Error, and "Error" fails because the match is case-sensitive.
template <typename T>
Result<T> pick(const PluginArgs& args, std::string_view key,
               std::initializer_list<std::pair<const char*, T>> choices, T absent) {
    auto text = args.optional_string(key);
    if (!text)
        return fail(text.error());
    if (!*text)
        return absent;
    for (const auto& [name, value] : choices) {
        if (**text == name)
            return value;
    }
    return fail(args.invalid(key, "unknown value " + **text));
}

} // namespace

std::string_view DialogPlugin::startup_script() {
    return ALERT_SCRIPT;
}

void DialogPlugin::invoke(const std::string& command, IpcCall call, IpcReply reply) {
    const PluginArgs args(command, call.payload.json);
    auto title = args.optional_string("title");
    if (!title)
        return reply(fail(title.error()));

    if (command == "message") {
        MessageDialogRequest request;
        auto message = args.string("message");
        if (!message)
            return reply(fail(message.error()));
        auto kind = pick(
            args, "kind",
            {{"info", MessageKind::Info}, {"warning", MessageKind::Warning}, {"error", MessageKind::Error}},
            MessageKind::Info);
        if (!kind)
            return reply(fail(kind.error()));
        auto buttons = pick(args, "buttons",
                            {{"Ok", MessageButtons::Ok},
                             {"OkCancel", MessageButtons::OkCancel},
                             {"YesNo", MessageButtons::YesNo}},
                            MessageButtons::Ok);
        if (!buttons)
            return reply(fail(buttons.error()));
        request.title = title->value_or("");
        request.message = *message;
        request.kind = *kind;
        request.buttons = *buttons;
        return m_options.backend->message(request, [reply](std::string button) { reply(Json(std::move(button))); });
    }

    auto default_path = args.optional_string("defaultPath");
    if (!default_path)
        return reply(fail(default_path.error()));
    auto filters = read_filters(args);
    if (!filters)
        return reply(fail(filters.error()));

    if (command == "save") {
        SaveDialogRequest request{title->value_or(""), *default_path, std::move(*filters)};
        // The answer is recorded before the reply goes out, so a command the page sends on
        // receiving the path already finds it in the record. A cancel arrives as no path, which
        // empties the window's slot and replies null. The record takes a copy, as the path is
        // moved only afterwards.
        return ask_save_path(*m_options.backend, request, m_options.replace_question,
                             [reply, record = m_options.saved_paths,
                              window = call.caller.window_label](std::optional<std::string> path) {
                                 record->record(window, path);
                                 reply(path ? Json(std::move(*path)) : Json(nullptr));
                             });
    }
    if (command == "open") {
        auto directory = args.flag("directory", false);
        if (!directory)
            return reply(fail(directory.error()));
        auto multiple = args.flag("multiple", false);
        if (!multiple)
            return reply(fail(multiple.error()));
        OpenDialogRequest request{title->value_or(""), *default_path, std::move(*filters), *directory,
                                  *multiple};
        // The shape follows the request, not the number of paths: with multiple, a single choice
        // is still a list of one. The empty test covers both modes and must precede front(), which
        // needs an element.
        return m_options.backend->open(request, [reply, many = *multiple](std::vector<std::string> paths) {
            if (paths.empty())
                return reply(Json(nullptr));
            reply(many ? Json(std::move(paths)) : Json(std::move(paths.front())));
        });
    }
    reply(fail("Command plugin:dialog|" + command + " not found"));
}

} // namespace vt

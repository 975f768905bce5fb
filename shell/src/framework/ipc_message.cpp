/*
 * Turns the page's posted text into an IpcMessage and a command's result into reply text, and
 * holds the string tests around that: who may call, a URI's origin, and the plug-in form of a
 * command name. The functions keep no state between calls. Bad input comes back as a failed
 * Result, an empty string or no value, depending on the function.
 */
#include "framework/ipc_message.hpp"

#include <algorithm>
#include <cctype>

namespace vt {

namespace {

constexpr std::string_view main_window_label = "main";

Result<std::map<std::string, std::string>> decode_headers(const Json& headers) {
    std::map<std::string, std::string> decoded;
    if (headers.is_null())
        return decoded;
    if (!headers.is_object())
        return fail("invalid IPC message: headers must be an object");
    for (const auto& [name, value] : headers.items()) {
        if (!value.is_string())
            return fail("invalid IPC message: header " + name + " must be a string");
        // Names that differ only in case share one entry, and the one visited later wins.
        decoded[lower_ascii(name)] = value.get<std::string>();
    }
    return decoded;
}

} // namespace

Result<IpcMessage> decode_ipc_message(std::string_view text) {
    Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded() || !message.is_object())
        return fail("invalid IPC message: not a JSON object");

    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
        return fail("invalid IPC message: cmd must be a non-empty string");
    }
    IpcMessage decoded;
    decoded.command = cmd->get<std::string>();

    if (auto payload = message.find("payload"); payload != message.end() && !payload->is_null())
        decoded.payload = std::move(*payload);
    if (auto headers = message.find("headers"); headers != message.end()) {
        auto parsed = decode_headers(*headers);
        if (!parsed)
            return fail(parsed.error());
        decoded.headers = std::move(parsed).value();
    }
    // A token that is absent or not a string does not fail the decoding; it stays empty, so the
    // caller cannot tell the two cases apart.
    if (auto token = message.find("token"); token != message.end() && token->is_string()) {
        decoded.token = token->get<std::string>();
    }
    return decoded;
}

std::string encode_ipc_reply(const Result<Json>& result) {
    if (!result)
        return "0" + result.error();
    if (auto text = json_text_of(result.value())) {
        // One copy of a result that may hold megabytes.
        std::string reply;
        reply.reserve(text->size() + 1);
        reply.push_back('1');
        reply.append(*text);
        return reply;
    }
    // Text from files or the database may hold invalid UTF-8; answering with
    // replacement characters beats failing the whole call.
    return "1" + result.value().dump(-1, ' ', false, Json::error_handler_t::replace);
}

// All three conditions must hold. Origins are compared byte for byte, so a difference in case or
// port refuses the call.
Result<void> check_ipc_caller(const IpcCaller& caller, std::string_view app_origin) {
    if (caller.window_label != main_window_label || !caller.top_frame || caller.origin != app_origin) {
        return fail("IPC refused: only the main window's page on the app origin may call the shell");
    }
    return {};
}

std::string origin_of(std::string_view uri) {
    auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    auto scheme = uri.substr(0, colon);
    // The parameter is unsigned char because std::isalnum is undefined for negative values, which
    // a plain char can hold.
    if (!std::all_of(scheme.begin(), scheme.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; })) {
        return {};
    }
    auto rest = uri.substr(colon + 1);
    if (rest.substr(0, 2) != "//")
        return {};
    rest.remove_prefix(2);
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    // The last '@' ends the user info, so "a@b@host" yields "host".
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (authority.empty())
        return {};
    return lower_ascii(scheme) + "://" + lower_ascii(authority);
}

std::optional<PluginCommand> parse_plugin_command(std::string_view name) {
    constexpr std::string_view prefix = "plugin:";
    if (name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    name.remove_prefix(prefix.size());
    // The first bar splits, so "plugin:a|b|c" gives plug-in "a" and command "b|c". An empty half
    // on either side means no value.
    auto bar = name.find('|');
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size())
        return std::nullopt;
    return PluginCommand{std::string(name.substr(0, bar)), std::string(name.substr(bar + 1))};
}

} // namespace vt

#pragma once

// The bridge's wire format and the checks made before any command runs.
// Pure: the WebKit side only moves strings and bytes through here.

#include "common/ipc.hpp"
#include "common/result.hpp"
#include "common/text.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vt {

// What the page posts: {"cmd": string, "payload"?: any JSON value (absent or
// null: an empty object; the command decodes the rest),
// "headers"?: {name: string}, "token": string}.
struct IpcMessage {
    std::string command;
    Json payload = Json::object();
    std::map<std::string, std::string> headers; // names lower-cased
    std::string token;
};

Result<IpcMessage> decode_ipc_message(std::string_view text);

// "1" + the JSON value, or "0" + the failure string; the page's bridge turns
// these into a resolved or a rejected promise.
std::string encode_ipc_reply(const Result<Json>& result);

// IPC is answered only for window "main", its top frame and the app origin.
Result<void> check_ipc_caller(const IpcCaller& caller, std::string_view app_origin);

// "scheme://host[:port]" of a URI, scheme and host lower-cased, user info
// dropped; empty when the URI has no authority.
std::string origin_of(std::string_view uri);

struct PluginCommand {
    std::string plugin;
    std::string command;
};

// "plugin:NAME|COMMAND"; no value for any other name.
std::optional<PluginCommand> parse_plugin_command(std::string_view name);

} // namespace vt

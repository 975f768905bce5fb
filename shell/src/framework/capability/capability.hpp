#pragma once

// Which plug-in commands the page may call, from where, and which URLs the
// HTTP and opener plug-ins may reach. Resolved once at start into plain data;
// the framework asks check_plugin_call() before routing any "plugin:" call.

#include "common/ipc.hpp"
#include "common/result.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct CapabilityOrigins {
    std::string app_origin;                 // the page's own origin, e.g. "vantrel://localhost"
    std::string service;                    // e.g. "https://api.example.com"
    std::string image_host;                 // e.g. "https://images.example.com"
    std::optional<std::string> development; // absent in release builds
};

struct Capability {
    std::string window_label;                    // "main"
    std::string local_origin;                    // CapabilityOrigins::app_origin
    std::set<std::string, std::less<>> commands; // "plugin:NAME|COMMAND"
    std::vector<std::string> http_scope;         // e.g. "https://api.example.com/**"
    std::vector<std::string> opener_scope;       // "mailto:*", "tel:*", "http://*", "https://*"
};

// The command reporting the framework's own version, granted with the app
// plug-in's defaults.
inline constexpr std::string_view framework_version_command = "plugin:app|framework_version";

Capability make_app_capability(const CapabilityOrigins& origins);

// Refuses a caller that is not the top frame of window "main" on the local
// origin, and any command the table does not hold. The error is the one
// string the page's promise rejects with.
Result<void> check_plugin_call(const Capability& capability, const IpcCaller& caller,
                               std::string_view command);

// Scope checks run on the parsed URL (scheme, user info, host, port, path),
// never on its text, so look-alike hosts and "user@host" tricks stay out.
bool http_url_allowed(const Capability& capability, std::string_view url);
bool opener_url_allowed(const Capability& capability, std::string_view url);

} // namespace vt

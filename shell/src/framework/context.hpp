#pragma once

// Everything the framework needs from the build: identity, the one window,
// the embedded page with its security policy, the plug-in configuration and
// the check of plug-in calls. Assembled once at start; read-only afterwards.

#include "common/ipc.hpp"
#include "common/result.hpp"
#include "framework/assets.hpp"
#include "framework/capability/capability.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

struct Identity {
    std::string product_name; // "Vantrel"
    std::string version;      // "1.1.29"
    std::string identifier;   // "app.vantrel.desktop"
};

struct WindowOptions {
    std::string label;
    std::string url; // path in the embedded assets, e.g. "index.html"
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool centred = true;
};

// The shell's own commands. Returns false for a name it does not know; the
// framework then rejects with "Command " + name + " not found".
using CommandHandler = std::function<bool(IpcCall, IpcReply)>;

struct AppContext {
    Identity identity;
    WindowOptions window;
    AssetTable assets;
    // The policy served with "/index.html", script hashes included.
    std::string content_security_policy;
    Json plugin_config = Json::object();
    // Every "plugin:" call is checked against it; the HTTP and opener
    // plug-ins check their URL scopes against it too.
    std::shared_ptr<const Capability> capability;
    // Development builds only: developer tools and WebDriver automation.
    bool developer_tools = false;
    bool automation = false;
};

} // namespace vt

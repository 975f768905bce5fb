#pragma once

// Scripts injected into the page at document start, top frame only.

#include <string>
#include <string_view>

namespace vt {

// Name of the WebKit script message handler the bridge posts to.
inline constexpr std::string_view ipc_handler_name = "vantrelIpc";
// Request header carrying the bridge token on the bytes channel.
inline constexpr std::string_view ipc_token_header = "x-vantrel-ipc-token";

// window.__VANTREL_IPC__: invoke(cmd, args?, options?) and listen(event, fn).
// The token is known only to this top-frame script, so a sub-frame that
// reaches the raw message handler cannot pass as the page.
std::string ipc_bridge_script(std::string_view token, std::string_view ipc_origin);

// window.confirm would block the page in WebKitGTK; callers must ask through
// their own awaited dialog, so it answers "no" at once. It must stay
// synchronous: a Promise would be truthy and read as "yes".
std::string_view confirm_replacement_script();

} // namespace vt

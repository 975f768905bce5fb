#pragma once

// Bodies of the shell's own commands, registered by name. A command without a
// body answers "command_unavailable". Bodies receive decoded arguments and
// return the JSON result or the failure string; sync bodies run on the main
// thread, async ones on the runtime's pool.

#include "common/ipc.hpp"
#include "common/result.hpp"
#include "lib/command_args.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vt {

class App;
class Window;

// What a body receives besides its decoded arguments: the call itself, the
// runtime, the application (managed state, events, directories; GTK code
// reaches the native window and web view from it) and the calling window.
struct CommandContext {
    IpcCall& call; // caller, headers and raw payload (the export save moves the bytes out)
    Runtime& runtime;
    App& app;
    Window& window;
};

using CommandBody = std::function<Result<Json>(const CommandArgs&, const CommandContext&)>;

class DesktopCommands {
  public:
    // Holds desktop_local_proxy_port's fixed body from the start.
    DesktopCommands();

    // Fails for a name outside the command table.
    Result<void> register_body(std::string_view name, CommandBody body);

    // The registered body, or the "command_unavailable" one.
    const CommandBody& body(std::string_view name) const;

  private:
    std::map<std::string, CommandBody, std::less<>> m_bodies;
};

} // namespace vt

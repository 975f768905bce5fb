#pragma once

#include "common/ipc.hpp"
#include "lib/desktop_commands.hpp"

#include <memory>

namespace vt {

// Answers false only for a name outside the table (the framework then rejects
// with "Command NAME not found"). Sync commands are answered before this
// returns; async ones are moved onto the application's pool and answered
// there. Bodies receive the application and the calling window; the
// application drains its pool before it goes away.
bool dispatch_desktop_command(const std::shared_ptr<const DesktopCommands>& commands, App& app, IpcCall call,
                              IpcReply reply);

} // namespace vt

#pragma once

#include "common/ipc.hpp"
#include "lib/desktop_commands.hpp"

#include <memory>

namespace vt {

// Answers false only for a name outside the table (the framework then rejects
// with "Command NAME not found"). Sync commands are answered before this
// returns; async ones are moved onto the runtime's pool and answered there.
// The commands and runtime must outlive every async call.
bool dispatch_desktop_command(const std::shared_ptr<const DesktopCommands>& commands, Runtime& runtime,
                              IpcCall call, IpcReply reply);

} // namespace vt

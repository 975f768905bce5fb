#pragma once

// The bodies of the configuration commands: the pick, the two scans and the
// two restores. The file work runs as one job on the blocking pool; dialogs
// are shown on the main loop while that job waits for the answer.

#include "lib/desktop_commands.hpp"
#include "platform/dialogs.hpp"

#include <memory>

namespace vt {

Result<void> register_config_command_bodies(DesktopCommands& commands, std::shared_ptr<DialogBackend> dialogs);

} // namespace vt

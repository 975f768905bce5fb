#pragma once

// desktop_import_local_mode, desktop_finalize_local_mode_import and
// desktop_abort_local_mode_import. They write through a connection of their
// own to the offline database (WAL, busy timeout), so a long import never
// queues behind or ahead of the page's statements on the SQL plug-in's
// worker; SQLite's locking keeps the two apart.

#include "common/result.hpp"
#include "lib/desktop_commands.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace vt {

struct LocalImportServices {
    // Fails "desktop_database_not_loaded" while the SQL plug-in holds no
    // offline database: the page has not opened it, so there is nothing to
    // import into.
    std::function<Result<void>()> database_loaded;
    std::filesystem::path database_file;
    std::function<std::int64_t()> now_ms;
};

Result<void> register_local_import_command_bodies(DesktopCommands& commands, LocalImportServices services);

} // namespace vt

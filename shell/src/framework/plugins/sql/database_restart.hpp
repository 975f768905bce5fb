#pragma once

// What a restart of the shell does to a database the page uses: it is closed
// (after the statements already queued) before the new copy starts, and
// loaded again when the new copy cannot be started, so that the running copy
// keeps its database and the page only sees the restart's error.

#include <functional>
#include <memory>
#include <string>

namespace vt {

class SqlPlugin;

struct DatabaseRestartSteps {
    std::function<void()> close;  // returns once the database is closed
    std::function<void()> reopen; // returns once it is loaded (and migrated) again
};

DatabaseRestartSteps database_restart_steps(std::shared_ptr<SqlPlugin> sql, std::string url);

} // namespace vt

#include "framework/plugins/sql/database_restart.hpp"

#include "framework/plugins/sql/sql_plugin.hpp"

#include <chrono>
#include <future>

namespace vt {

namespace {

// The plug-in does the work on the database's own worker; wait for it, so
// the new copy never meets a half-closed database and the page's next call
// never meets a half-opened one.
void call_and_wait(SqlPlugin& sql, const std::string& command, const std::string& url) {
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    IpcCall call;
    call.command = "plugin:sql|" + command;
    call.payload.json = {{"db", url}};
    sql.invoke(command, std::move(call), [done](Result<Json>) { done->set_value(); });
    finished.wait_for(std::chrono::seconds(10));
}

} // namespace

DatabaseRestartSteps database_restart_steps(std::shared_ptr<SqlPlugin> sql, std::string url) {
    return {
        [sql, url] { call_and_wait(*sql, "close", url); },
        [sql, url] { call_and_wait(*sql, "load", url); },
    };
}

} // namespace vt

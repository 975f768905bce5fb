#pragma once

// The "sql" plug-in: load, select, execute and close on "sqlite:NAME"
// databases kept in the application's configuration directory.
//
//   load {db} -> db;  close {db?} -> true
//   select {db, query, values} -> {columns: [name...], rows: [[value...]...]},
//       a blob value as {base64}; see Database::select
//   execute {db, query, values} -> [rowsAffected, lastInsertId]

#include "common/ipc.hpp"
#include "common/result.hpp"
#include "framework/plugins/sql/migration.hpp"
#include "framework/plugins/sql/sql_connection.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace vt {

struct SqlPluginOptions {
    std::filesystem::path config_dir;
    // Opened and migrated by initialize(), before the page runs.
    std::vector<std::string> preload;
    // Keyed by database URL; applied whenever that database is loaded.
    std::map<std::string, std::vector<Migration>> migrations;
    // The largest select answer, as JSON text; larger ones fail.
    std::size_t max_result_bytes = std::size_t{128} << 20;
};

class SqlPlugin final : public Plugin {
  public:
    explicit SqlPlugin(SqlPluginOptions options);
    ~SqlPlugin() override;

    std::string name() const override { return "sql"; }
    // Starts opening and migrating the preloaded databases, each on its
    // connection's worker, so that initialize() waits only for what is left
    // of it. Optional; before initialize() and from the same thread.
    void start_preloading();
    Result<void> initialize() override;
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;

    // The connection loaded under that URL, if any (a clone of the handle).
    std::shared_ptr<SqlConnection> connection(const std::string& url) const;

  private:
    struct Preloading {
        std::string url;
        std::shared_ptr<SqlConnection> connection;
    };

    Result<void> create_config_dir() const;
    Result<std::vector<Preloading>> open_preloaded() const;
    std::vector<Migration> migrations_for(const std::string& url) const;
    Result<std::shared_ptr<SqlConnection>> connection_for_call(const Json& args) const;
    void load(const Json& args, IpcReply reply);
    void close(const Json& args, IpcReply reply);

    SqlPluginOptions m_options;
    // Set once the preloaded databases start opening.
    std::optional<Result<std::vector<Preloading>>> m_preloading;
    mutable std::shared_mutex m_mutex;
    std::map<std::string, std::shared_ptr<SqlConnection>> m_connections;
};

// The offline database's connection for the shell's own transactions; fails
// with "desktop_database_not_loaded" when the plug-in holds none.
Result<std::shared_ptr<SqlConnection>> offline_sqlite_pool(const SqlPlugin& plugin);

} // namespace vt

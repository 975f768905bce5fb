/*
 * Routes the page's sql calls to connections kept in one map under their database URL. invoke
 * checks the arguments on the calling thread and answers bad ones there; statements are queued on
 * the connection's worker and answered from it. A connection enters the map through load, or
 * through initialize for the preloaded URLs, and leaves it through close, a failed load or
 * destruction. m_mutex guards the map alone and is not held while a statement runs, so a slow
 * query on one database does not hold up calls for another.
 */
#include "framework/plugins/sql/sql_plugin.hpp"

#include "common/private_files.hpp"
#include "framework/plugins/sql/database_url.hpp"
#include "framework/plugins/sql/offline_migrations.hpp"

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>

namespace vt {

namespace {

Result<std::string> string_arg(const Json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || !it->is_string())
        return fail(std::string("missing string argument `") + key + "`");
    return it->get<std::string>();
}

std::string not_loaded(const std::string& url) {
    return "database " + url + " not loaded";
}

// A failed open arrives here as database's error, so each statement sent to such a connection
// fails with that text. Only select is held to max_bytes. An insert of one row that gets id 7
// answers [1, 7].
Result<Json> run_statement(Result<Database*>& database, bool select, const std::string& query,
                           const Json& values, std::size_t max_bytes) {
    if (!database)
        return fail(database.error());
    if (select) {
        auto rows = (*database)->select(query, values, max_bytes);
        if (!rows)
            return fail(rows.error());
        return json_text_answer(std::move(*rows));
    }
    auto outcome = (*database)->execute(query, values);
    if (!outcome)
        return fail(outcome.error());
    return Json::array({outcome->rows_affected, outcome->last_insert_id});
}

} // namespace

SqlPlugin::SqlPlugin(SqlPluginOptions options) : m_options(std::move(options)) {}

SqlPlugin::~SqlPlugin() {
    // Queued tasks of a failed load look the plug-in's map up: let them find
    // it empty, not half destroyed.
    std::map<std::string, std::shared_ptr<SqlConnection>> connections;
    {
        // The lock must be gone before connections is destroyed: that waits for the workers, and a
        // failed load's task takes the same mutex, so holding it would deadlock.
        std::unique_lock lock(m_mutex);
        connections.swap(m_connections);
    }
}

// A second call does nothing, also after a failure: the stored result is what initialize()
// reports.
void SqlPlugin::start_preloading() {
    if (!m_preloading)
        m_preloading = open_preloaded();
}

Result<std::vector<SqlPlugin::Preloading>> SqlPlugin::open_preloaded() const {
    // The directory has to exist first, since each open below begins on its worker right away.
    if (auto created = create_config_dir(); !created)
        return fail(created.error());
    std::vector<Preloading> opening;
    for (const auto& url : m_options.preload) {
        auto file = resolve_database_url(url, m_options.config_dir);
        if (!file)
            return fail(file.error());
        opening.push_back({url, SqlConnection::open(*file, migrations_for(url))});
    }
    return opening;
}

Result<void> SqlPlugin::initialize() {
    start_preloading();
    Result<std::vector<Preloading>>& preloading = *m_preloading;
    if (!preloading)
        return fail(preloading.error());
    // The opens run side by side, so waiting in list order costs about as long as the slowest. A
    // connection enters the map only once it is open; the first failure ends initialize() with its
    // URL in the message.
    for (auto& [url, connection] : *preloading) {
        if (auto opened = connection->wait_until_open(); !opened)
            return fail(url + ": " + opened.error());
        std::unique_lock lock(m_mutex);
        m_connections[url] = std::move(connection);
    }
    preloading->clear();
    return {};
}

Result<void> SqlPlugin::create_config_dir() const {
    return create_private_directories(m_options.config_dir);
}

std::vector<Migration> SqlPlugin::migrations_for(const std::string& url) const {
    auto it = m_options.migrations.find(url);
    return it == m_options.migrations.end() ? std::vector<Migration>{} : it->second;
}

// A returned connection may still be opening, since load stores it before the open is done; tasks
// submitted to it wait in the queue. The caller's copy keeps it usable after close has taken it
// from the map.
std::shared_ptr<SqlConnection> SqlPlugin::connection(const std::string& url) const {
    std::shared_lock lock(m_mutex);
    auto it = m_connections.find(url);
    return it == m_connections.end() ? nullptr : it->second;
}

Result<std::shared_ptr<SqlConnection>> SqlPlugin::connection_for_call(const Json& args) const {
    auto url = string_arg(args, "db");
    if (!url)
        return fail(url.error());
    auto connection = this->connection(*url);
    if (!connection)
        return fail(not_loaded(*url));
    return connection;
}

void SqlPlugin::invoke(const std::string& command, IpcCall call, IpcReply reply) {
    const Json& args = call.payload.json;
    if (call.payload.is_bytes || !args.is_object())
        return reply(fail("sql." + command + " expects a JSON object of arguments"));
    if (command == "load")
        return load(args, std::move(reply));
    if (command == "close")
        return close(args, std::move(reply));
    if (command != "select" && command != "execute")
        return reply(fail("unknown sql command " + command));

    auto connection = connection_for_call(args);
    if (!connection)
        return reply(fail(connection.error()));
    auto query = string_arg(args, "query");
    if (!query)
        return reply(fail(query.error()));
    // The task outlives call, so what it needs is copied or moved into it rather than referenced.
    // Absent values become an empty list.
    Json values = args.contains("values") ? args["values"] : Json::array();
    (*connection)
        ->submit([select = command == "select", query = std::move(*query), values = std::move(values),
                  max_bytes = m_options.max_result_bytes, reply = std::move(reply)](Result<Database*> database) {
            // A statement that fails in any way fails its own call; the
            // worker and the shell go on.
            try {
                reply(run_statement(database, select, query, values, max_bytes));
            } catch (const std::exception& error) {
                reply(fail(std::string("sql statement failed: ") + error.what()));
            }
        });
}

void SqlPlugin::load(const Json& args, IpcReply reply) {
    auto url = string_arg(args, "db");
    if (!url)
        return reply(fail(url.error()));
    auto file = resolve_database_url(*url, m_options.config_dir);
    if (!file)
        return reply(fail(file.error()));

    if (auto created = create_config_dir(); !created)
        return reply(fail(created.error()));

    std::shared_ptr<SqlConnection> connection;
    {
        std::unique_lock lock(m_mutex);
        // Lookup and insertion share one lock, so two loads of the same URL end up with one
        // connection; loading a database that is already open just waits its turn in the queue.
        auto& slot = m_connections[*url];
        if (!slot)
            slot = SqlConnection::open(*file, migrations_for(*url));
        connection = slot;
    }
    // Queued behind the open, so the answer reports how the open went. A
    // connection that failed to open is dropped, and a later load retries.
    connection->submit([this, url = *url, weak = std::weak_ptr(connection),
                        reply = std::move(reply)](Result<Database*> database) {
        if (database)
            return reply(Json(url));
        {
            std::unique_lock lock(m_mutex);
            // By now close and a new load may have put another connection under this URL; only the
            // one that failed is removed. The task holds it weakly because a strong reference in
            // its own queue would keep it alive.
            auto it = m_connections.find(url);
            if (it != m_connections.end() && it->second == weak.lock())
                m_connections.erase(it);
        }
        reply(fail(database.error()));
    });
}

void SqlPlugin::close(const Json& args, IpcReply reply) {
    std::vector<std::shared_ptr<SqlConnection>> closing;
    {
        std::unique_lock lock(m_mutex);
        auto db = args.find("db");
        // No db, or null, means all connections, and none loaded is still a success; a named URL
        // that is not loaded is an error.
        if (db == args.end() || db->is_null()) {
            for (auto& entry : m_connections)
                closing.push_back(std::move(entry.second));
            m_connections.clear();
        } else if (db->is_string()) {
            auto it = m_connections.find(db->get<std::string>());
            if (it == m_connections.end()) {
                lock.unlock();
                return reply(fail(not_loaded(db->get<std::string>())));
            }
            closing.push_back(std::move(it->second));
            m_connections.erase(it);
        } else {
            lock.unlock();
            return reply(fail("missing string argument `db`"));
        }
    }
    if (closing.empty())
        return reply(Json(true));

    // Each connection's last reference goes to its own worker, behind the
    // statements already queued: they finish, the database closes there
    // rather than blocking this thread, and the page hears back after all.
    auto remaining = std::make_shared<std::atomic<std::size_t>>(closing.size());
    auto shared_reply = std::make_shared<IpcReply>(std::move(reply));
    for (auto& connection : closing) {
        // Taken before the capture below moves the pointer out and leaves connection null.
        SqlConnection& target = *connection;
        target.submit([keep = std::move(connection), remaining, shared_reply](Result<Database*>) mutable {
            keep.reset();
            // The counter is atomic because the tasks run on different workers. With three
            // connections it goes to 2, 1 and 0, and only the task that reaches 0 replies.
            if (--*remaining == 0)
                (*shared_reply)(Json(true));
        });
    }
}

Result<std::shared_ptr<SqlConnection>> offline_sqlite_pool(const SqlPlugin& plugin) {
    auto connection = plugin.connection(std::string(offline_database_url));
    if (!connection)
        return fail("desktop_database_not_loaded");
    return connection;
}

} // namespace vt

#include "framework/plugins/sql/sql_connection.hpp"

#include "framework/plugins/sql/migrator.hpp"
#include "framework/plugins/sql/serial_worker.hpp"

#include "common/posix_io.hpp"

#include <future>
#include <unistd.h>
#include <optional>

namespace vt {

namespace {

// SQLite opens a file it cannot write read-only without a word, and the
// first write fails much later; a database on a read-only mount, or in a
// folder where its journal files cannot be made, is refused at once.
Result<void> check_writable(const std::filesystem::path& file) {
    const auto dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    for (const auto& path : {dir, file}) {
        if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT)
            return fail("the database cannot be written: " + errno_text(path.string()));
    }
    return {};
}

} // namespace

// Shared with the queued tasks, so it lives until the last of them has run.
struct SqlConnection::State {
    std::optional<Database> database;
    std::string open_error;
};

SqlConnection::SqlConnection()
    : m_state(std::make_shared<State>()), m_worker(std::make_unique<SerialWorker>()) {}

SqlConnection::~SqlConnection() = default;

std::shared_ptr<SqlConnection> SqlConnection::open(std::filesystem::path file,
                                                   std::vector<Migration> migrations) {
    std::shared_ptr<SqlConnection> connection(new SqlConnection());
    connection->m_worker->post(
        [state = connection->m_state, file = std::move(file), migrations = std::move(migrations)] {
            if (auto writable = check_writable(file); !writable) {
                state->open_error = writable.error();
                return;
            }
            auto database = Database::open(file);
            if (!database) {
                state->open_error = database.error();
                return;
            }
            if (auto migrated = apply_migrations(*database, migrations); !migrated) {
                state->open_error = migrated.error();
                return;
            }
            state->database.emplace(std::move(*database));
        });
    return connection;
}

void SqlConnection::submit(Task task) {
    m_worker->post([state = m_state, task = std::move(task)] {
        if (state->database)
            task(&*state->database);
        else
            task(fail(state->open_error));
    });
}

Result<void> SqlConnection::wait_until_open() {
    auto done = std::make_shared<std::promise<Result<void>>>();
    auto future = done->get_future();
    submit([done](Result<Database*> database) {
        if (database)
            done->set_value(Result<void>{});
        else
            done->set_value(fail(database.error()));
    });
    return future.get();
}

} // namespace vt

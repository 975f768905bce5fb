/*
 * Connects the three local import commands to the functions that do the database work. Each
 * handler first parses its argument, then passes a piece of work to one shared object, which
 * checks that the offline database is loaded, takes a lock, opens the connection if needed and
 * runs the work. Success is answered with JSON null, and failures keep their text.
 */
#include "lib/local_import_commands.hpp"

#include "lib/local_import.hpp"

#include <memory>
#include <mutex>
#include <optional>

namespace vt {

namespace {

// One connection for the three commands, opened on first use; calls take
// turns on it.
class LocalImportDatabase {
  public:
    explicit LocalImportDatabase(LocalImportServices services) : m_services(std::move(services)) {}

    // The lock is held while the work runs and is not recursive, so the work must not call
    // with_database again.
    template <typename Work> Result<Json> with_database(Work work) {
        // Asked on each call, even when the connection is already open, and before anything could
        // open the file.
        if (auto loaded = m_services.database_loaded(); !loaded)
            return fail(loaded.error());
        std::lock_guard lock(m_mutex);
        // A failed open leaves the optional empty, so the next call tries again.
        if (!m_database) {
            auto opened = Database::open(m_services.database_file);
            if (!opened)
                return fail(opened.error());
            m_database.emplace(std::move(*opened));
        }
        if (auto done = work(*m_database); !done)
            return fail(done.error());
        return Json(nullptr);
    }

    // Takes no lock, which lets the abort handler call it from inside its work.
    std::int64_t now_ms() const { return m_services.now_ms(); }

  private:
    LocalImportServices m_services;
    std::mutex m_mutex;
    std::optional<Database> m_database;
};

// Puts a reader's field error into the command's invalid-arguments message under the argument's
// name.
template <typename Record>
Result<Record> read_argument(const CommandArgs& args, std::string_view key,
                             Result<Record> (*read)(const Json&)) {
    auto record = read(*args.json(key));
    if (!record)
        return fail(args.invalid_args_message(key, record.error()));
    return record;
}

} // namespace

Result<void> register_local_import_command_bodies(DesktopCommands& commands, LocalImportServices services) {
    // The handlers each hold a share, so the connection and its mutex live as long as any of them.
    auto shared = std::make_shared<LocalImportDatabase>(std::move(services));
    if (auto registered = commands.register_body(
            "desktop_import_local_mode",
            [shared](const CommandArgs& args, const CommandContext&) -> Result<Json> {
                // Parsing comes before with_database, so a malformed batch neither waits for the
                // lock nor opens the database.
                auto batch = read_argument(args, "batch", read_local_import_batch);
                if (!batch)
                    return fail(batch.error());
                return shared->with_database([&](Database& db) { return import_local_batch(db, *batch); });
            });
        !registered) {
        return registered;
    }
    if (auto registered = commands.register_body(
            "desktop_finalize_local_mode_import",
            [shared](const CommandArgs& args, const CommandContext&) -> Result<Json> {
                auto request = read_argument(args, "request", read_local_import_finalize_request);
                if (!request)
                    return fail(request.error());
                return shared->with_database([&](Database& db) { return finalize_local_import(db, *request); });
            });
        !registered) {
        return registered;
    }
    return commands.register_body(
        "desktop_abort_local_mode_import", [shared](const CommandArgs& args, const CommandContext&) -> Result<Json> {
            auto request = read_argument(args, "request", read_local_import_abort_request);
            if (!request)
                return fail(request.error());
            // The clock is read when the work runs, after any wait for the lock, so staleness is
            // judged by the current time.
            return shared->with_database(
                [&](Database& db) { return abort_local_import(db, *request, shared->now_ms()); });
        });
}

} // namespace vt

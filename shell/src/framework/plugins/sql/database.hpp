#pragma once

// One SQLite connection and the few operations the plug-in, the migrator and
// the shell's own transactions need. The only place that talks to SQLite.
// Not thread-safe: each connection is used from its own worker thread.

#include "common/ipc.hpp"
#include "common/result.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

struct sqlite3;

namespace vt {

struct ExecuteOutcome {
    std::int64_t rows_affected = 0;
    std::int64_t last_insert_id = 0;
};

class Database {
  public:
    // Creates the file when missing; WAL journal and a 5 s busy timeout.
    static Result<Database> open(const std::filesystem::path& file);
    static Result<Database> open_in_memory();

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    // Exactly one statement; "$n" parameters take values[n-1] (a parameter
    // may repeat or come out of order), "?" and "?n" take their position.
    // Failures carry SQLite's own error text.
    Result<Json> select(std::string_view sql, const Json& values);
    Result<ExecuteOutcome> execute(std::string_view sql, const Json& values);

    // Any number of statements, no parameters (scripts, BEGIN/COMMIT).
    Result<void> exec_script(std::string_view sql);

  private:
    explicit Database(sqlite3* handle);
    struct Closer {
        void operator()(sqlite3* handle) const;
    };
    std::unique_ptr<sqlite3, Closer> m_handle;
};

} // namespace vt

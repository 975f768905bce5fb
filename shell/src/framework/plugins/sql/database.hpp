#pragma once

// One SQLite connection and the few operations the plug-in, the migrator and
// the shell's own transactions need. The only place that talks to SQLite.
// Not thread-safe: each connection is used from its own worker thread.
//
// The page's SQL runs here, and the page is the least trusted caller: every
// connection is in SQLite's defensive mode, with the FTS3 tokenizer switch
// and extension loading off.

#include "common/ipc.hpp"
#include "common/result.hpp"

#include <cstdint>
#include <filesystem>
#include <limits>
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
    //
    // select answers JSON text, written as the rows are read:
    //   {"columns": [name, ...], "rows": [[value, ...], ...]}
    // with integers, reals, texts and nulls as JSON values and a blob as
    // {"base64": "..."}. Once the text would pass max_bytes the call fails
    // with "sql_result_too_large: ...".
    Result<std::string> select(std::string_view sql, const Json& values,
                               std::size_t max_bytes = std::numeric_limits<std::size_t>::max());
    Result<ExecuteOutcome> execute(std::string_view sql, const Json& values);

    // Any number of statements, no parameters: the shell's own scripts
    // (migrations, BEGIN/COMMIT), the only SQL exempt from the checks below.
    Result<void> exec_script(std::string_view sql);

  private:
    explicit Database(sqlite3* handle);
    Unexpected<std::string> failure(std::string text) const;

    struct Closer {
        void operator()(sqlite3* handle) const;
    };
    // Checks every statement that select() and execute() prepare: no
    // fts3_tokenizer() or load_extension(), no ATTACH or DETACH, and only
    // PRAGMAs that read the schema or a harmless setting.
    struct Guard;
    // Declared first so that it outlives the connection that points at it.
    std::unique_ptr<Guard> m_guard;
    std::unique_ptr<sqlite3, Closer> m_handle;
};

} // namespace vt

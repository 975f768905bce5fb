#include "framework/plugins/sql/database.hpp"

#include <sqlite3.h>

#include "common/json_text.hpp"
#include "common/private_files.hpp"
#include "common/text.hpp"
#include "framework/plugins/support/base64.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <thread>

namespace vt {

namespace {

constexpr int busy_timeout_ms = 5000;
constexpr std::size_t large_answer_bytes = std::size_t{4} << 20;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

std::string error_text(sqlite3* handle) {
    return sqlite3_errmsg(handle);
}

Result<Statement> prepare_single(sqlite3* handle, std::string_view sql) {
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return fail("query too long");
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &raw, &tail) != SQLITE_OK)
        return fail(error_text(handle));
    Statement statement(raw);
    if (!statement)
        return fail("query holds no SQL statement");

    // Anything but blanks and comments after the first statement would be
    // silently dropped by SQLite; refuse it instead.
    std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
    sqlite3_stmt* next = nullptr;
    const int rc = sqlite3_prepare_v2(handle, rest.data(), static_cast<int>(rest.size()), &next, nullptr);
    Statement next_statement(next);
    if (rc != SQLITE_OK || next_statement)
        return fail("only one SQL statement is allowed per query");
    return statement;
}

// "$n" names the n-th value wherever it appears; SQLite numbers such
// parameters by first appearance, so the index alone would be wrong for
// "$2 ... $1". "?" and "?n" are positional, their index is the position.
Result<std::size_t> value_position(sqlite3_stmt* statement, int index) {
    const char* name = sqlite3_bind_parameter_name(statement, index);
    if (!name || name[0] == '?')
        return static_cast<std::size_t>(index);
    std::string_view text(name);
    if (text.size() > 1 && text[0] == '$') {
        std::size_t number = 0;
        const auto digits = text.substr(1);
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (ec == std::errc() && end == digits.data() + digits.size() && number > 0)
            return number;
    }
    return fail("unsupported query parameter " + std::string(text) + " (use $1, $2, ...)");
}

Result<void> bind_value(sqlite3* handle, sqlite3_stmt* statement, int index, const Json& value) {
    int rc = SQLITE_OK;
    switch (value.type()) {
    case Json::value_t::null:
        rc = sqlite3_bind_null(statement, index);
        break;
    case Json::value_t::boolean:
        rc = sqlite3_bind_int64(statement, index, value.get<bool>() ? 1 : 0);
        break;
    case Json::value_t::number_integer:
        rc = sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            rc = sqlite3_bind_int64(statement, index, static_cast<std::int64_t>(number));
        else
            rc = sqlite3_bind_double(statement, index, static_cast<double>(number));
        break;
    }
    case Json::value_t::number_float:
        rc = sqlite3_bind_double(statement, index, value.get<double>());
        break;
    case Json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        rc = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case Json::value_t::binary: {
        // Bytes that arrived raw in a framed call: a large value costs no
        // JSON escaping and parsing (CAST($n AS TEXT) stores them as text).
        const auto& bytes = value.get_binary();
        rc = sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
        rc = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
    if (rc != SQLITE_OK)
        return fail(error_text(handle));
    return {};
}

Result<void> bind_values(sqlite3* handle, sqlite3_stmt* statement, const Json& values) {
    if (!values.is_null() && !values.is_array())
        return fail("query values must be an array");
    const std::size_t given = values.is_array() ? values.size() : 0;
    const int count = sqlite3_bind_parameter_count(statement);
    for (int index = 1; index <= count; ++index) {
        auto position = value_position(statement, index);
        if (!position)
            return fail(position.error());
        if (*position > given) {
            const char* name = sqlite3_bind_parameter_name(statement, index);
            return fail("query parameter " + std::string(name ? name : "?" + std::to_string(index)) +
                        " has no value (" + std::to_string(given) + " given)");
        }
        if (auto bound = bind_value(handle, statement, index, values[*position - 1]); !bound)
            return bound;
    }
    return {};
}

std::string result_too_large(std::size_t max_bytes) {
    return "sql_result_too_large: the answer would be larger than " + std::to_string(max_bytes >> 20) +
           " MiB; ask for fewer rows or columns";
}

std::size_t base64_length(std::size_t bytes) {
    return (bytes + 2) / 3 * 4;
}

// One value in the answer's JSON text; false when it would take the text past
// max_bytes. Sizes are checked before a text or blob is read, so an oversized
// value (zeroblob(n) included) is never copied.
bool append_column(std::string& out, sqlite3_stmt* statement, int column, std::size_t max_bytes) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(statement, column)).ptr;
        out.append(digits, end);
        return out.size() <= max_bytes;
    }
    case SQLITE_FLOAT: {
        const double number = sqlite3_column_double(statement, column);
        if (!std::isfinite(number)) {
            out.append("null");
        } else {
            char digits[32];
            out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
        }
        return out.size() <= max_bytes;
    }
    case SQLITE_TEXT: {
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        if (out.size() + size + 2 > max_bytes)
            return false;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        append_json_string(out, std::string_view(text, size));
        return out.size() <= max_bytes;
    }
    case SQLITE_BLOB: {
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        if (out.size() + base64_length(size) + 14 > max_bytes)
            return false;
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
        out.append("{\"base64\":\"");
        out.append(encode_base64(std::span<const std::uint8_t>(bytes, size)));
        out.append("\"}");
        return true;
    }
    default:
        out.append("null");
        return out.size() <= max_bytes;
    }
}

Result<Statement> prepare_bound(sqlite3* handle, std::string_view sql, const Json& values) {
    auto statement = prepare_single(handle, sql);
    if (!statement)
        return statement;
    if (auto bound = bind_values(handle, statement->get(), values); !bound)
        return fail(bound.error());
    return statement;
}

// The page names its database only as a file of the configuration
// directory; ATTACH and VACUUM INTO would let its SQL open or write any
// other path, so attaching is off (plain VACUUM goes with it; nothing uses it).
void confine_to_own_file(sqlite3* handle) {
    sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, 0);
}

// Debian's SQLite ships fts3_tokenizer(), which hands out code addresses and
// makes SQLite call a pointer the caller chooses; defensive mode keeps plain
// SQL from corrupting the file (writable_schema, journal_mode = OFF, ...);
// functions named in the schema run only when marked harmless.
void harden_connection(sqlite3* handle) {
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

// PRAGMAs the page may run: reads of its own settings and of the schema.
// Settings that only read without an argument; the rest name a table or an
// index and only ever read.
constexpr std::array<std::string_view, 3> readable_settings = {"foreign_keys", "user_version", "data_version"};
constexpr std::array<std::string_view, 7> schema_readers = {"table_info",  "table_xinfo",      "index_list",
                                                            "index_info",  "index_xinfo",      "foreign_key_list",
                                                            "foreign_key_check"};

bool listed(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), lower_ascii(name)) != names.end();
}

// What the connection's SQL may not do; empty when allowed.
std::string refused_action(int action, const char* first, const char* second) {
    const std::string_view name = first ? first : "";
    switch (action) {
    case SQLITE_ATTACH:
        return "ATTACH";
    case SQLITE_DETACH:
        return "DETACH";
    case SQLITE_FUNCTION: {
        const std::string function = lower_ascii(second ? second : "");
        if (function == "fts3_tokenizer" || function == "load_extension")
            return function + "()";
        return {};
    }
    case SQLITE_PRAGMA:
        if ((second == nullptr && listed(readable_settings, name)) || listed(schema_readers, name))
            return {};
        return "PRAGMA " + std::string(name);
    default:
        return {};
    }
}

} // namespace

struct Database::Guard {
    // The shell's own scripts (migrations, transaction control) run unchecked.
    bool shell_script = false;
    std::string refused;

    static int authorize(void* data, int action, const char* first, const char* second, const char*,
                         const char*) {
        auto& guard = *static_cast<Guard*>(data);
        if (guard.shell_script)
            return SQLITE_OK;
        auto refused = refused_action(action, first, second);
        if (refused.empty())
            return SQLITE_OK;
        if (guard.refused.empty())
            guard.refused = std::move(refused);
        return SQLITE_DENY;
    }
};

void Database::Closer::operator()(sqlite3* handle) const {
    sqlite3_close_v2(handle);
}

Database::Database(sqlite3* handle) : m_guard(std::make_unique<Guard>()), m_handle(handle) {
    if (handle) {
        harden_connection(handle);
        sqlite3_set_authorizer(handle, &Guard::authorize, m_guard.get());
    }
}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

Result<Database> Database::open(const std::filesystem::path& file) {
    // SQLite gives its journal files the database file's mode, so a private
    // database keeps its WAL and shared-memory files private too; those left
    // by an older run are made private here as well.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        auto companion = file;
        companion += suffix;
        if (*suffix != '\0' && !std::filesystem::exists(companion))
            continue;
        if (auto made = make_private_file(companion); !made)
            return fail(made.error());
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database database(raw);
    if (rc != SQLITE_OK) {
        if (!raw)
            return fail(sqlite3_errstr(rc));
        return fail(error_text(raw));
    }
    sqlite3_extended_result_codes(raw, 1);
    confine_to_own_file(raw);
    sqlite3_busy_timeout(raw, busy_timeout_ms);
    database.m_guard->shell_script = true;
    // Reading pages through a mapping instead of a read call each halves the
    // time of a full listing; a failure leaves ordinary reads, which work.
    sqlite3_exec(raw, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    // Readers (the page) and the shell's own writer do not block each other.
    // Switching the journal mode answers SQLITE_BUSY at once, without the
    // busy handler, while another copy of the shell is opening the same new
    // file; retry it within the same time budget.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_timeout_ms);
    for (;;) {
        const int mode_rc = sqlite3_exec(raw, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        if (mode_rc == SQLITE_OK) {
            database.m_guard->shell_script = false;
            return database;
        }
        if ((mode_rc & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
            return fail(error_text(raw));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Result<Database> Database::open_in_memory() {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database database(raw);
    if (rc != SQLITE_OK)
        return fail(raw ? error_text(raw) : std::string(sqlite3_errstr(rc)));
    confine_to_own_file(raw);
    return database;
}

Unexpected<std::string> Database::failure(std::string text) const {
    // SQLite words each kind of refusal differently; name what was refused.
    if (!m_guard->refused.empty())
        return fail("not authorized: " + m_guard->refused);
    return fail(std::move(text));
}

Result<std::string> Database::select(std::string_view sql, const Json& values, std::size_t max_bytes) {
    sqlite3* handle = m_handle.get();
    m_guard->refused.clear();
    auto statement = prepare_bound(handle, sql, values);
    if (!statement)
        return failure(statement.error());
    sqlite3_stmt* raw = statement->get();
    const int columns = sqlite3_column_count(raw);
    std::string out = "{\"columns\":[";
    for (int column = 0; column < columns; ++column) {
        if (column > 0)
            out.push_back(',');
        append_json_string(out, sqlite3_column_name(raw, column));
    }
    out.append("],\"rows\":[");
    for (bool first = true;; first = false) {
        const int rc = sqlite3_step(raw);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return failure(error_text(handle));
        // A large answer takes its whole bound at once: pages that are never
        // written cost nothing, and it is not copied again at each doubling.
        if (out.size() > large_answer_bytes && out.capacity() < max_bytes)
            out.reserve(max_bytes + 2);
        out.append(first ? "[" : ",[");
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                out.push_back(',');
            if (!append_column(out, raw, column, max_bytes))
                return fail(result_too_large(max_bytes));
        }
        out.push_back(']');
    }
    out.append("]}");
    if (out.size() > max_bytes)
        return fail(result_too_large(max_bytes));
    return out;
}

Result<ExecuteOutcome> Database::execute(std::string_view sql, const Json& values) {
    sqlite3* handle = m_handle.get();
    m_guard->refused.clear();
    auto statement = prepare_bound(handle, sql, values);
    if (!statement)
        return failure(statement.error());
    const auto changes_before = sqlite3_total_changes64(handle);
    for (;;) {
        const int rc = sqlite3_step(statement->get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return failure(error_text(handle));
    }
    // sqlite3_changes64 keeps the count of the last data change, which a
    // statement that changed nothing (DDL, a no-op) would otherwise report.
    const bool changed = sqlite3_total_changes64(handle) != changes_before;
    return ExecuteOutcome{changed ? sqlite3_changes64(handle) : 0, sqlite3_last_insert_rowid(handle)};
}

Result<void> Database::exec_script(std::string_view sql) {
    const std::string text(sql);
    char* message = nullptr;
    m_guard->shell_script = true;
    const int rc = sqlite3_exec(m_handle.get(), text.c_str(), nullptr, nullptr, &message);
    m_guard->shell_script = false;
    if (rc != SQLITE_OK) {
        std::string error = message ? message : error_text(m_handle.get());
        sqlite3_free(message);
        return fail(std::move(error));
    }
    return {};
}

} // namespace vt

/*
 * Brings a database up to the given migrations and records each one in a bookkeeping table.
 * apply_migrations first creates that table, then refuses a database whose newest recorded version
 * is above the highest one given, and then walks the list in version order. Versions already
 * recorded are passed over; the others go through apply_one, one transaction apiece. The first
 * error ends the walk, but migrations committed before it stay, so the next start resumes at the
 * failed one.
 */
#include "framework/plugins/sql/migrator.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

namespace {

constexpr std::string_view breakpoint_marker = "--> statement-breakpoint";

constexpr std::string_view create_bookkeeping = "CREATE TABLE IF NOT EXISTS _vantrel_migrations ("
                                                "version INTEGER PRIMARY KEY, "
                                                "description TEXT NOT NULL, "
                                                "applied_at TEXT NOT NULL)";

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Pieces keep their newlines, and the marker counts only when it is alone on its line, apart from
// surrounding blanks or a carriage return. "A;\n--> statement-breakpoint\nB;" gives "A;\n" and
// "B;".
std::vector<std::string> split_on_breakpoints(std::string_view script) {
    std::vector<std::string> pieces(1);
    while (!script.empty()) {
        const auto end = script.find('\n');
        const auto line = script.substr(0, end == std::string_view::npos ? script.size() : end + 1);
        script.remove_prefix(line.size());
        if (trim(line) == breakpoint_marker)
            pieces.emplace_back();
        else
            pieces.back() += line;
    }
    // Markers at the start, at the end or in a row leave blank pieces, which would have nothing to
    // run.
    std::erase_if(pieces, [](const std::string& piece) { return trim(piece).empty(); });
    return pieces;
}

// The rows of a select answer, each a list of values in column order.
Result<Json> rows_of(Database& database, std::string_view sql, const Json& values) {
    auto answer = database.select(sql, values);
    if (!answer)
        return fail(answer.error());
    return Json::parse(*answer).at("rows");
}

Result<bool> is_recorded(Database& database, std::int64_t version) {
    auto rows = rows_of(database, "SELECT 1 FROM _vantrel_migrations WHERE version = $1", Json::array({version}));
    if (!rows)
        return fail(rows.error());
    return !rows->empty();
}

// Has no transaction of its own: a piece that fails leaves the earlier ones applied until the
// caller rolls back, so it must run between apply_one's BEGIN and COMMIT.
Result<void> run_migration(Database& database, const Migration& migration) {
    for (const auto& piece : split_on_breakpoints(migration.sql)) {
        if (auto ran = database.exec_script(piece); !ran)
            return ran;
    }
    auto recorded = database.execute("INSERT INTO _vantrel_migrations (version, description, applied_at) "
                                     "VALUES ($1, $2, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))",
                                     Json::array({migration.version, migration.description}));
    if (!recorded)
        return fail(recorded.error());
    return {};
}

// Another process may have applied the migration since we looked: the
// recorded versions are read again under the write lock taken by BEGIN
// IMMEDIATE, and the script and its bookkeeping row commit together.
Result<void> apply_one(Database& database, const Migration& migration) {
    if (auto begun = database.exec_script("BEGIN IMMEDIATE"); !begun)
        return begun;
    auto recorded = is_recorded(database, migration.version);
    // Stays a success when the version turns out to be recorded by now; the transaction then
    // commits with nothing in it.
    Result<void> outcome;
    if (!recorded)
        outcome = fail(recorded.error());
    else if (!*recorded)
        outcome = run_migration(database, migration);
    if (!outcome) {
        (void)database.exec_script("ROLLBACK");
        return outcome;
    }
    // A COMMIT that fails, on a busy database for instance, can leave the transaction open, and a
    // later BEGIN on this connection would then fail.
    if (auto committed = database.exec_script("COMMIT"); !committed) {
        (void)database.exec_script("ROLLBACK");
        return committed;
    }
    return {};
}

// A database that a newer build has migrated further holds data this build
// does not know how to keep; writing to it could lose or corrupt it.
Result<void> refuse_newer_database(Database& database, std::span<const Migration> migrations) {
    // Without migrations there is no highest version to compare with, and taking the maximum of an
    // empty range is undefined.
    if (migrations.empty())
        return {};
    const auto known = std::ranges::max(migrations, {}, &Migration::version).version;
    auto newest = rows_of(database, "SELECT MAX(version) FROM _vantrel_migrations", Json::array());
    if (!newest)
        return fail("cannot read applied migrations: " + newest.error());
    // MAX over an empty table still yields one row, holding NULL: the indexing holds, and the
    // integer test below lets a new database through.
    const Json& version = newest->at(0).at(0);
    if (version.is_number_integer() && version.get<std::int64_t>() > known) {
        return fail("the database was written by a newer version of Vantrel (migration " +
                    std::to_string(version.get<std::int64_t>()) + "; this version knows up to " +
                    std::to_string(known) + ")");
    }
    return {};
}

} // namespace

Result<void> apply_migrations(Database& database, std::span<const Migration> migrations) {
    if (auto created = database.exec_script(create_bookkeeping); !created)
        return fail("cannot record migrations: " + created.error());
    if (auto refused = refuse_newer_database(database, migrations); !refused)
        return refused;

    std::vector<const Migration*> ordered;
    for (const auto& migration : migrations)
        ordered.push_back(&migration);
    std::ranges::sort(ordered, {}, &Migration::version);

    for (const Migration* migration : ordered) {
        // Checked afresh for each entry, so a second migration with the same version is skipped
        // once the first is recorded.
        auto recorded = is_recorded(database, migration->version);
        if (!recorded)
            return fail("cannot read applied migrations: " + recorded.error());
        if (*recorded)
            continue;
        if (auto applied = apply_one(database, *migration); !applied)
            return fail("migration " + std::to_string(migration->version) + " (" + migration->description +
                        ") failed: " + applied.error());
    }
    return {};
}

} // namespace vt

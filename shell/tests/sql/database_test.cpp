/*
 * Checks the database layer that page SQL goes through: binding of numbered parameters, the
 * mapping between JSON and SQLite values, the form and size limit of answers, and which statements
 * are refused. Most tests use an in-memory database and read through select_rows, which gives one
 * object per row, while db.select is called directly where the answer text itself matters.
 * exec_script prepares the schema and is not subject to the checks made on select and execute.
 * Tests of file modes and reopening work on a file in a temporary directory.
 */
#include "framework/plugins/sql/database.hpp"

#include "select_rows.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vt;

namespace {

// Several tests create a table named t, which relies on every call giving a new, empty database.
Database memory_database() {
    auto database = Database::open_in_memory();
    EXPECT_TRUE(database) << database.error();
    return std::move(*database);
}

} // namespace

TEST(Database, dollar_parameters_bind_by_number_out_of_order_and_repeated) {
    auto db = memory_database();
    // SQLite treats $2 as a name and numbers parameters by first appearance, so $2 has index 1
    // here. Binding by position would swap the values; the digits in the name must choose the
    // value.
    auto rows = select_rows(db, "SELECT $2 AS b, $1 AS a, $2 || $1 AS ba", Json::array({"one", "two"}));
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(*rows, Json::parse(R"([{"b":"two","a":"one","ba":"twoone"}])"));
}

TEST(Database, parameter_beyond_the_values_is_an_error_not_null) {
    auto db = memory_database();
    // Two values are given and $3 asks for a third. SQLite reads an unbound parameter as NULL, so
    // without a check this would quietly give a wrong row.
    auto rows = select_rows(db, "SELECT $1 AS a, $3 AS c", Json::array({1, 2}));
    ASSERT_FALSE(rows);
    EXPECT_NE(rows.error().find("$3"), std::string::npos) << rows.error();

    // A null Json carries no values at all, so even $1 is out of range.
    auto no_values = db.execute("SELECT $1", Json());
    EXPECT_FALSE(no_values);
}

TEST(Database, named_parameters_other_than_dollar_numbers_are_refused) {
    auto db = memory_database();
    // SQLite itself accepts these names, but none of them points at a value: counting starts at
    // $1, so $0 is refused as well.
    EXPECT_FALSE(select_rows(db, "SELECT :name", Json::array({1})));
    EXPECT_FALSE(select_rows(db, "SELECT $name", Json::array({1})));
    EXPECT_FALSE(select_rows(db, "SELECT $0", Json::array({1})));
}

TEST(Database, json_values_map_to_sqlite_types_and_back) {
    auto db = memory_database();
    // A column without a type has no affinity, so typeof below reports what was bound and not a
    // conversion made by the column.
    ASSERT_TRUE(db.exec_script("CREATE TABLE t (v)"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it returns intact only if
    // integers stay 64-bit all the way. Booleans become 1 and 0 and do not come back as booleans;
    // arrays and objects are stored as their JSON text.
    const Json values = Json::array({nullptr, true, false, 42, -7, 9007199254740993LL, 1.5, "text",
                                     Json::array({1, "x"}), Json::object({{"k", "v"}})});
    for (const auto& value : values)
        ASSERT_TRUE(db.execute("INSERT INTO t (v) VALUES ($1)", Json::array({value})));
    auto rows = select_rows(db, "SELECT typeof(v) AS type, v FROM t ORDER BY rowid", Json::array());
    ASSERT_TRUE(rows) << rows.error();

    const Json expected = Json::parse(R"([
        {"type":"null","v":null},
        {"type":"integer","v":1},
        {"type":"integer","v":0},
        {"type":"integer","v":42},
        {"type":"integer","v":-7},
        {"type":"integer","v":9007199254740993},
        {"type":"real","v":1.5},
        {"type":"text","v":"text"},
        {"type":"text","v":"[1,\"x\"]"},
        {"type":"text","v":"{\"k\":\"v\"}"}
    ])");
    EXPECT_EQ(*rows, expected);
}

TEST(Database, bytes_bind_as_a_blob_and_cast_to_text_as_written) {
    auto db = memory_database();
    // The first four bytes spell "aGk=", which is itself base64 text, and the last two are the
    // UTF-8 form of é. The bytes must be bound as they are, with no decoding on the way.
    const Json bytes = Json::binary({'a', 'G', 'k', '=', 0xc3, 0xa9});
    auto rows = select_rows(db, "SELECT typeof($1) AS type, hex($1) AS hex, CAST($1 AS TEXT) AS text", Json::array({bytes}));
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(*rows, Json::parse(R"([{"type":"blob","hex":"61476B3DC3A9","text":"aGk=é"}])"));
}

TEST(Database, the_answer_names_columns_once_and_carries_blobs_as_base64) {
    auto db = memory_database();
    // The first row tells an empty blob, which gives {"base64":""}, from NULL; the bytes 00 ff 10
    // become "AP8Q". In the second row 9e999 overflows to infinity, which JSON cannot express as a
    // number, so it is answered as null.
    auto text = db.select("SELECT x'00ff10' AS bytes, x'' AS empty, 'a\"b\\c' AS text, 2.5 AS real, NULL AS none "
                          "UNION ALL SELECT x'ff', NULL, char(10, 1, 233), 9e999, 1",
                          Json::array());
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(Json::parse(*text), Json::parse(R"({"columns":["bytes","empty","text","real","none"],"rows":[
        [{"base64":"AP8Q"},{"base64":""},"a\"b\\c",2.5,null],
        [{"base64":"/w=="},null,"\n\u0001é",null,1]]})"));
}

TEST(Database, text_that_is_not_utf8_still_gives_a_valid_answer) {
    auto db = memory_database();
    // In 61 ff 62 c3 the byte ff is never valid and c3 lacks its second byte, so each becomes one
    // U+FFFD between the letters. The bytes ed a0 80 encode a surrogate, which UTF-8 forbids, and
    // give three replacements, one per byte.
    auto text = db.select("SELECT CAST(x'61ff62c3' AS TEXT) AS t, CAST(x'eda080' AS TEXT) AS surrogate", Json::array());
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(Json::parse(*text)["rows"][0], Json::parse(R"(["a\ufffdb\ufffd", "\ufffd\ufffd\ufffd"])"));
}

TEST(Database, an_answer_past_the_limit_fails_without_copying_the_value) {
    auto db = memory_database();
    const std::size_t limit = std::size_t{1} << 20;
    // The limit of 1048576 applies to the encoded answer. The blob of 800000 bytes would fit raw,
    // but base64 makes it 1066668 characters. In the last query no value is large, yet the digits
    // of 1 to 200000 alone come to 1088895 characters, so the total over all rows has to be
    // counted too.
    for (const char* sql : {"SELECT zeroblob(150000000) AS b", "SELECT zeroblob(800000) AS b",
                            "SELECT printf('%.*c', 2000000, 'x') AS t",
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                            "SELECT i FROM n"}) {
        auto answer = db.select(sql, Json::array(), limit);
        ASSERT_FALSE(answer) << sql;
        EXPECT_EQ(answer.error(), "sql_result_too_large: the answer would be larger than 1 MiB; ask for fewer "
                                  "rows or columns");
    }
    // 700000 bytes become 933336 base64 characters, which leaves room for the rest of the answer.
    EXPECT_TRUE(db.select("SELECT zeroblob(700000) AS b", Json::array(), limit));
}

TEST(Database, sqlite_error_text_is_passed_unchanged) {
    auto db = memory_database();
    ASSERT_TRUE(db.exec_script("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER CHECK (n > 0))"));

    // This error arises while the statement is compiled, the two constraint errors below while it
    // runs; both kinds arrive as SQLite's bare message.
    auto missing = select_rows(db, "SELECT * FROM nowhere", Json::array());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "no such table: nowhere");

    auto check = db.execute("INSERT INTO t (n) VALUES ($1)", Json::array({0}));
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error(), "CHECK constraint failed: n > 0");

    // The refused insert above left no row, so id 1 is still free for this one.
    ASSERT_TRUE(db.execute("INSERT INTO t (id, n) VALUES (1, 1)", Json::array()));
    auto duplicate = db.execute("INSERT INTO t (id, n) VALUES (1, 1)", Json::array());
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error(), "UNIQUE constraint failed: t.id");
}

TEST(Database, a_second_statement_in_one_call_is_refused_and_not_run) {
    auto db = memory_database();
    ASSERT_TRUE(db.exec_script("CREATE TABLE t (n INTEGER)"));
    // The refusal has to come before the first statement runs, or the insert would already have
    // taken effect.
    EXPECT_FALSE(db.execute("INSERT INTO t VALUES (1); DROP TABLE t", Json::array()));
    EXPECT_FALSE(select_rows(db, "SELECT 1; SELECT 2", Json::array()));

    // A count of 0 proves two things: the insert did not run, and the table was not dropped.
    auto rows = select_rows(db, "SELECT count(*) AS n FROM t", Json::array());
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ((*rows)[0]["n"], 0);

    // A trailing semicolon or comment is not a second statement.
    EXPECT_TRUE(db.execute("INSERT INTO t VALUES (1); -- done\n", Json::array()));
}

TEST(Database, execute_reports_rows_affected_and_last_insert_id) {
    auto db = memory_database();
    ASSERT_TRUE(db.exec_script("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)"));
    // One bound value serves three rows, which get the ids 1 to 3.
    auto insert = db.execute("INSERT INTO t (n) VALUES ($1), ($1), ($1)", Json::array({5}));
    ASSERT_TRUE(insert) << insert.error();
    EXPECT_EQ(insert->rows_affected, 3);
    EXPECT_EQ(insert->last_insert_id, 3);

    // Only ids 2 and 3 are above 1, so two rows change.
    auto update = db.execute("UPDATE t SET n = $1 WHERE id > $2", Json::array({6, 1}));
    ASSERT_TRUE(update);
    EXPECT_EQ(update->rows_affected, 2);

    // DDL after a data change must not report the earlier change again.
    auto ddl = db.execute("CREATE TABLE u (x)", Json::array());
    ASSERT_TRUE(ddl);
    // SQLite's own change counter still holds the 2 from the update at this point, because DDL
    // does not reset it.
    EXPECT_EQ(ddl->rows_affected, 0);
}

TEST(Database, empty_query_is_an_error) {
    auto db = memory_database();
    // Text with only blanks and comments compiles to no statement at all, and that has to be
    // reported instead of answered with zero rows.
    EXPECT_FALSE(select_rows(db, "  -- nothing\n", Json::array()));
}

// Statements that would let the page's SQL reach code addresses, other files,
// or the database's durability and schema; each is refused before it runs.
TEST(Database, page_sql_that_could_take_over_or_damage_the_database_is_refused) {
    TempDir dir;
    auto db = Database::open(dir.path() / "page.db");
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(db->exec_script("CREATE TABLE t (n INTEGER)"));
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"SELECT fts3_tokenizer('simple') AS p", "not authorized: fts3_tokenizer()"},
        {"SELECT FTS3_TOKENIZER('evil', x'4141414141414141') AS p", "not authorized: fts3_tokenizer()"},
        {"SELECT fts3_tokenizer('evil', $1) AS p", "not authorized: fts3_tokenizer()"},
        {"SELECT * FROM (SELECT fts3_tokenizer('simple'))", "not authorized: fts3_tokenizer()"},
        {"SELECT load_extension('/tmp/x.so')", "not authorized: load_extension()"},
        {"ATTACH DATABASE '/tmp/other.db' AS other", "not authorized: ATTACH"},
        {"DETACH DATABASE main", "not authorized: DETACH"},
        {"PRAGMA writable_schema = ON", "not authorized: PRAGMA writable_schema"},
        {"PRAGMA journal_mode = DELETE", "not authorized: PRAGMA journal_mode"},
        {"PRAGMA journal_mode", "not authorized: PRAGMA journal_mode"},
        {"PRAGMA synchronous = OFF", "not authorized: PRAGMA synchronous"},
        {"PRAGMA locking_mode = EXCLUSIVE", "not authorized: PRAGMA locking_mode"},
        {"PRAGMA foreign_keys = OFF", "not authorized: PRAGMA foreign_keys"},
        {"PRAGMA user_version = 9", "not authorized: PRAGMA user_version"},
        {"SELECT * FROM pragma_journal_mode", "not authorized: PRAGMA journal_mode"},
        {"PRAGMA main.schema_version", "not authorized: PRAGMA schema_version"},
    };
    // Both entry points must refuse every statement. Only one of them uses $1, so the value passed
    // along must not change the error for the others.
    for (const auto& [sql, error] : refused) {
        auto selected = select_rows(*db, sql, Json::array({"0x41"}));
        ASSERT_FALSE(selected) << sql;
        EXPECT_EQ(selected.error(), error) << sql;
        auto executed = db->execute(sql, Json::array({"0x41"}));
        ASSERT_FALSE(executed) << sql;
        EXPECT_EQ(executed.error(), error) << sql;
    }
    // exec_script may do what was just refused, so page SQL must not be routed through it.
    auto journal = db->exec_script("PRAGMA journal_mode");
    ASSERT_TRUE(journal) << "the shell's own scripts are not checked";
}

TEST(Database, reads_of_the_schema_and_of_harmless_settings_are_allowed) {
    auto db = memory_database();
    ASSERT_TRUE(db.exec_script("CREATE TABLE t (n INTEGER)"));
    for (const char* sql : {"PRAGMA foreign_keys", "PRAGMA user_version", "PRAGMA table_info(t)",
                            "SELECT name FROM pragma_table_info('t')", "PRAGMA index_list('t')"}) {
        auto rows = select_rows(db, sql, Json::array());
        EXPECT_TRUE(rows) << sql << ": " << rows.error();
    }
}

// Defensive mode: even with the schema table reachable, plain SQL cannot
// rewrite it into something that fails every later open.
TEST(Database, the_schema_table_cannot_be_written) {
    TempDir dir;
    {
        auto db = Database::open(dir.path() / "page.db");
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec_script("CREATE TABLE t (n INTEGER)"));
        EXPECT_FALSE(db->execute("UPDATE sqlite_master SET sql = 'garbage' WHERE name = 't'", Json::array()));
        // sqlite_schema is another name for sqlite_master, so both spellings have to be covered.
        EXPECT_FALSE(db->execute("DELETE FROM sqlite_schema", Json::array()));
    }
    // The first connection is closed by the end of its scope, so this open has to parse the schema
    // from the file.
    auto reopened = Database::open(dir.path() / "page.db");
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_TRUE(reopened->execute("INSERT INTO t VALUES (1)", Json::array()));
}

TEST(Database, the_database_and_its_journal_files_are_private_whatever_the_umask) {
    TempDir dir;
    // With this umask a file created with SQLite's usual mode would be 0644, so 0600 cannot come
    // about by chance. The umask belongs to the whole process, hence the restore at the end.
    const mode_t previous = ::umask(022);
    const auto file = dir.path() / "private.db";
    {
        auto db = Database::open(file);
        ASSERT_TRUE(db) << db.error();
        ASSERT_TRUE(db->execute("CREATE TABLE t (n)", Json::array()));
        ASSERT_TRUE(db->execute("INSERT INTO t VALUES (1)", Json::array()));
        // The -wal and -shm files have to be checked while the connection is open, because SQLite
        // normally removes them when the last connection closes.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            auto path = file;
            path += suffix;
            struct stat info {};
            ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
            EXPECT_EQ(info.st_mode & 0777, 0600) << path;
        }
    }
    // A file left readable by an older run is made private on the next open.
    ::chmod(file.c_str(), 0644);
    // The mode was just widened to 0644, so opening has to tighten an existing file as well as a
    // new one.
    auto reopened = Database::open(file);
    ASSERT_TRUE(reopened);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    ::umask(previous);
}

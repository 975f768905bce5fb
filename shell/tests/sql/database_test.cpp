#include "framework/plugins/sql/database.hpp"

#include <gtest/gtest.h>

using namespace vt;

namespace {

Database memory_database() {
    auto database = Database::open_in_memory();
    EXPECT_TRUE(database) << database.error();
    return std::move(*database);
}

} // namespace

TEST(Database, dollar_parameters_bind_by_number_out_of_order_and_repeated) {
    auto db = memory_database();
    auto rows = db.select("SELECT $2 AS b, $1 AS a, $2 || $1 AS ba", Json::array({"one", "two"}));
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(*rows, Json::parse(R"([{"b":"two","a":"one","ba":"twoone"}])"));
}

TEST(Database, parameter_beyond_the_values_is_an_error_not_null) {
    auto db = memory_database();
    auto rows = db.select("SELECT $1 AS a, $3 AS c", Json::array({1, 2}));
    ASSERT_FALSE(rows);
    EXPECT_NE(rows.error().find("$3"), std::string::npos) << rows.error();

    auto no_values = db.execute("SELECT $1", Json());
    EXPECT_FALSE(no_values);
}

TEST(Database, named_parameters_other_than_dollar_numbers_are_refused) {
    auto db = memory_database();
    EXPECT_FALSE(db.select("SELECT :name", Json::array({1})));
    EXPECT_FALSE(db.select("SELECT $name", Json::array({1})));
    EXPECT_FALSE(db.select("SELECT $0", Json::array({1})));
}

TEST(Database, json_values_map_to_sqlite_types_and_back) {
    auto db = memory_database();
    ASSERT_TRUE(db.exec_script("CREATE TABLE t (v)"));
    const Json values = Json::array({nullptr, true, false, 42, -7, 9007199254740993LL, 1.5, "text",
                                     Json::array({1, "x"}), Json::object({{"k", "v"}})});
    for (const auto& value : values)
        ASSERT_TRUE(db.execute("INSERT INTO t (v) VALUES ($1)", Json::array({value})));
    auto rows = db.select("SELECT typeof(v) AS type, v FROM t ORDER BY rowid", Json::array());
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

TEST(Database, blobs_come_back_as_byte_arrays) {
    auto db = memory_database();
    auto rows = db.select("SELECT x'00ff10' AS bytes, x'' AS empty", Json::array());
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(*rows, Json::parse(R"([{"bytes":[0,255,16],"empty":[]}])"));
}

TEST(Database, sqlite_error_text_is_passed_unchanged) {
    auto db = memory_database();
    ASSERT_TRUE(db.exec_script("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER CHECK (n > 0))"));

    auto missing = db.select("SELECT * FROM nowhere", Json::array());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "no such table: nowhere");

    auto check = db.execute("INSERT INTO t (n) VALUES ($1)", Json::array({0}));
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error(), "CHECK constraint failed: n > 0");

    ASSERT_TRUE(db.execute("INSERT INTO t (id, n) VALUES (1, 1)", Json::array()));
    auto duplicate = db.execute("INSERT INTO t (id, n) VALUES (1, 1)", Json::array());
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error(), "UNIQUE constraint failed: t.id");
}

TEST(Database, a_second_statement_in_one_call_is_refused_and_not_run) {
    auto db = memory_database();
    ASSERT_TRUE(db.exec_script("CREATE TABLE t (n INTEGER)"));
    EXPECT_FALSE(db.execute("INSERT INTO t VALUES (1); DROP TABLE t", Json::array()));
    EXPECT_FALSE(db.select("SELECT 1; SELECT 2", Json::array()));

    auto rows = db.select("SELECT count(*) AS n FROM t", Json::array());
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ((*rows)[0]["n"], 0);

    // A trailing semicolon or comment is not a second statement.
    EXPECT_TRUE(db.execute("INSERT INTO t VALUES (1); -- done\n", Json::array()));
}

TEST(Database, execute_reports_rows_affected_and_last_insert_id) {
    auto db = memory_database();
    ASSERT_TRUE(db.exec_script("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)"));
    auto insert = db.execute("INSERT INTO t (n) VALUES ($1), ($1), ($1)", Json::array({5}));
    ASSERT_TRUE(insert) << insert.error();
    EXPECT_EQ(insert->rows_affected, 3);
    EXPECT_EQ(insert->last_insert_id, 3);

    auto update = db.execute("UPDATE t SET n = $1 WHERE id > $2", Json::array({6, 1}));
    ASSERT_TRUE(update);
    EXPECT_EQ(update->rows_affected, 2);

    // DDL after a data change must not report the earlier change again.
    auto ddl = db.execute("CREATE TABLE u (x)", Json::array());
    ASSERT_TRUE(ddl);
    EXPECT_EQ(ddl->rows_affected, 0);
}

TEST(Database, empty_query_is_an_error) {
    auto db = memory_database();
    EXPECT_FALSE(db.select("  -- nothing\n", Json::array()));
}

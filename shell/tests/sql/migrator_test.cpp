/*
 * Applies the schema migrations to database files and checks the resulting schema together with
 * the table of applied versions. Earlier states are built by applying only the first few
 * migrations, adding rows and then applying the full list, so an upgrade runs over existing data.
 * The helpers query the database itself, so a test does not rest on the migrator's own result
 * alone. The last test starts several processes on one new file to check that concurrent starts
 * work out.
 */
#include "framework/plugins/sql/migrator.hpp"
#include "framework/plugins/sql/offline_migrations.hpp"

#include "select_rows.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vt;

namespace {

Database open_file(const std::filesystem::path& file) {
    auto database = Database::open(file);
    EXPECT_TRUE(database) << database.error();
    return std::move(*database);
}

// Lists tables or indexes by name, leaving out SQLite's internal ones, such as automatic indexes,
// and the migrator's own. The backslash escape is needed because a bare underscore in LIKE matches
// any character. Sorting lets callers compare whole vectors.
std::vector<std::string> names_of(Database& db, const char* type) {
    auto rows = select_rows(db, "SELECT name FROM sqlite_master WHERE type = $1 AND name NOT LIKE 'sqlite_%' "
                          "AND name NOT LIKE '\\_vantrel%' ESCAPE '\\' ORDER BY name",
                          Json::array({type}));
    EXPECT_TRUE(rows) << rows.error();
    std::vector<std::string> names;
    for (const auto& row : *rows)
        names.push_back(row["name"]);
    return names;
}

// applied_at is part of the result, so two equal snapshots show that no version was recorded again
// at a later time.
Json recorded(Database& db) {
    auto rows = select_rows(db, "SELECT version, description, applied_at FROM _vantrel_migrations ORDER BY version",
                          Json::array());
    EXPECT_TRUE(rows) << rows.error();
    return *rows;
}

// A view into the full list, not a copy. The count must not exceed the size of the list, which
// std::span does not promise to check.
std::span<const Migration> first(std::size_t count) {
    return std::span(offline_migrations()).first(count);
}

} // namespace

TEST(Migrator, embeds_the_seven_offline_migrations_in_order) {
    const auto& migrations = offline_migrations();
    ASSERT_EQ(migrations.size(), 7u);
    const char* descriptions[] = {
        "create_offline_cache",     "create_offline_images",           "bound_offline_image_cache",
        "create_local_mode_config", "mark_document_organizer_folders", "add_document_order",
        "add_document_covers"};
    // Versions have to run from 1 without gaps, so index 0 is version 1 and index 6 is version 7.
    for (std::size_t i = 0; i < migrations.size(); ++i) {
        EXPECT_EQ(migrations[i].version, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(migrations[i].description, descriptions[i]);
    }
}

TEST(Migrator, new_database_gets_five_tables_and_seven_indexes) {
    TempDir dir;
    auto db = open_file(dir.path() / "offline.db");
    ASSERT_TRUE(apply_migrations(db, offline_migrations()));

    // The expected names are in alphabetical order to match the ORDER BY in names_of.
    EXPECT_EQ(names_of(db, "table"),
              (std::vector<std::string>{"local_mode_config", "offline_documents", "offline_folders",
                                        "offline_images", "offline_meta"}));
    EXPECT_EQ(
        names_of(db, "index"),
        (std::vector<std::string>{"offline_documents_account_folder_order_idx",
                                  "offline_documents_account_updated_idx", "offline_documents_pending_idx",
                                  "offline_folders_pending_idx", "offline_images_account_created_idx",
                                  "offline_images_account_object_idx", "offline_images_remote_cache_idx"}));
    auto versions = recorded(db);
    ASSERT_EQ(versions.size(), 7u);
    EXPECT_EQ(versions[6]["description"], "add_document_covers");

    // The added columns come last, in migration order.
    auto columns =
        select_rows(db, "SELECT name FROM pragma_table_info('offline_documents') ORDER BY cid", Json::array());
    ASSERT_TRUE(columns);
    std::vector<std::string> tail;
    // cid is the column's position in the table, so the last six rows are the columns at its end.
    // The subtraction needs the table to have at least six columns.
    for (std::size_t i = columns->size() - 6; i < columns->size(); ++i)
        tail.push_back((*columns)[i]["name"]);
    EXPECT_EQ(tail, (std::vector<std::string>{"sort_order", "order_dirty", "cover_mode", "cover_ratio",
                                              "cover_image_source", "cover_prompt"}));

    // A second start applies nothing again.
    ASSERT_TRUE(apply_migrations(db, offline_migrations()));
    // Equality covers the times too, so re-recording a version would show up even with the same
    // number of rows.
    EXPECT_EQ(recorded(db), versions);
}

TEST(Migrator, database_with_versions_one_to_five_runs_only_six_and_seven) {
    TempDir dir;
    auto db = open_file(dir.path() / "offline.db");
    // Builds the state an older build would leave behind: five versions recorded and the later
    // columns not there yet.
    ASSERT_TRUE(apply_migrations(db, first(5)));
    ASSERT_TRUE(
        db.execute("INSERT INTO offline_documents (account_id, doc_id, title, local_revision, base_revision) "
                   "VALUES ('acc', 'doc-1', 'Kept', 3, 2)",
                   Json::array()));
    const auto before = recorded(db);

    // Migrations 3 and 5 add columns: running them again would fail.
    auto applied = apply_migrations(db, offline_migrations());
    ASSERT_TRUE(applied) << applied.error();

    auto after = recorded(db);
    ASSERT_EQ(after.size(), 7u);
    // The five old records must be untouched, including their times.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(after[i], before[i]);
    auto rows =
        select_rows(db, "SELECT title, local_revision, sort_order, cover_mode, cover_ratio FROM offline_documents",
                  Json::array());
    ASSERT_TRUE(rows) << rows.error();
    // The existing row keeps its title and revision, and the new columns take their defaults: 0,
    // "default" and "2.35:1".
    EXPECT_EQ(*rows, Json::parse(R"([{"title":"Kept","local_revision":3,"sort_order":0,"cover_mode":"default",
                                      "cover_ratio":"2.35:1"}])"));
}

// An older build must not write a database a newer one has migrated further.
TEST(Migrator, a_database_from_a_newer_version_is_refused) {
    TempDir dir;
    auto db = open_file(dir.path() / "offline.db");
    ASSERT_TRUE(apply_migrations(db, offline_migrations()));
    const auto before = recorded(db);

    // The shorter list plays the older build: the file records version 7, while the highest
    // version known here is 5.
    auto older = apply_migrations(db, first(5));
    ASSERT_FALSE(older);
    EXPECT_EQ(older.error(),
              "the database was written by a newer version of Vantrel (migration 7; this version knows up to 5)");
    // The refusal must leave the records as they were, and the full list must still be accepted
    // afterwards.
    EXPECT_EQ(recorded(db), before);
    EXPECT_TRUE(apply_migrations(db, offline_migrations()));
}

TEST(Migrator, migration_three_marks_only_images_without_object_key_and_remote_url_as_local) {
    TempDir dir;
    auto db = open_file(dir.path() / "offline.db");
    // Stops before migration 3, so the rows below exist when it runs and have to be marked by it,
    // not by a column default alone.
    ASSERT_TRUE(apply_migrations(db, first(2)));
    // The four rows cover every combination of object_key and remote_url being null or set. Only
    // 'own' has neither and must end up with is_local_origin 1.
    ASSERT_TRUE(db.exec_script(R"(
        INSERT INTO offline_images (account_id, image_id, content_type, base64_data, byte_size, object_key, remote_url, created_at) VALUES
          ('a', 'own',    'image/png', 'AA==', 1, NULL,            NULL,                 't'),
          ('a', 'keyed',  'image/png', 'AA==', 1, 'u/o/abcdef12.png', NULL,              't'),
          ('a', 'hosted', 'image/png', 'AA==', 1, NULL,            'https://i.example/x', 't'),
          ('a', 'both',   'image/png', 'AA==', 1, 'u/o/abcdef13.png', 'https://i.example/y', 't');
    )"));
    ASSERT_TRUE(apply_migrations(db, offline_migrations()));
    auto rows =
        select_rows(db, "SELECT image_id, is_local_origin FROM offline_images ORDER BY image_id", Json::array());
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(
        *rows,
        Json::parse(R"([{"image_id":"both","is_local_origin":0},{"image_id":"hosted","is_local_origin":0},
                                      {"image_id":"keyed","is_local_origin":0},{"image_id":"own","is_local_origin":1}])"));
}

TEST(Migrator, failing_migration_rolls_back_and_names_itself) {
    TempDir dir;
    auto db = open_file(dir.path() / "offline.db");
    // The second migration holds two statements, divided by the breakpoint marker. Table b is
    // created before the insert fails, so it shows whether the whole migration is undone or only
    // its last statement.
    const Migration broken[] = {
        {1, "good", "CREATE TABLE a (x);"},
        {2, "bad", "CREATE TABLE b (x);\n--> statement-breakpoint\nINSERT INTO nowhere VALUES (1);"},
    };
    auto applied = apply_migrations(db, broken);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), "migration 2 (bad) failed: no such table: nowhere");
    // Table a remains because migration 1 was completed before the failure, and its record remains
    // with it.
    EXPECT_EQ(names_of(db, "table"), std::vector<std::string>{"a"});
    EXPECT_EQ(recorded(db).size(), 1u);
}

// Several copies of the shell starting at once on a new file: each must come
// up, and each migration must be applied exactly once.
TEST(Migrator, processes_starting_together_on_a_new_file_all_succeed) {
    constexpr int processes = 4;
    // Whether the processes really collide depends on timing, so the start is repeated, each round
    // on a new file.
    for (int round = 0; round < 3; ++round) {
        TempDir dir;
        const auto file = dir.path() / "offline.db";
        // Serves as a starting gate: the children block reading it until no write end is open,
        // which lets them all go at about the same moment.
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            // The child must close its own copy of the write end, or the pipe would never reach
            // its end. It opens its own connection after the fork, since a SQLite connection must
            // not be carried into a child. Exit code 2 means the open failed, 1 a migration.
            if (pid == 0) {
                ::close(gate[1]);
                char byte;
                (void)::read(gate[0], &byte, 1); // returns when the parent closes the gate
                auto db = Database::open(file);
                if (!db) {
                    std::fprintf(stderr, "open: %s\n", db.error().c_str());
                    ::_exit(2);
                }
                auto applied = apply_migrations(*db, offline_migrations());
                if (!applied)
                    std::fprintf(stderr, "migrate: %s\n", applied.error().c_str());
                ::_exit(applied ? 0 : 1);
            }
            children.push_back(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]);
        // All children are waited for before the file is examined, so the counts below are final.
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "round " << round << " status " << status;
        }
        auto db = open_file(file);
        // Seven records from four processes mean that each version was recorded once.
        EXPECT_EQ(recorded(db).size(), 7u);
        EXPECT_EQ(names_of(db, "index").size(), 7u);
    }
}

// The three local-import commands through the dispatcher, on a real SQLite
// file with the offline schema; a second connection reads what they wrote.
#include "framework/app.hpp"
#include "framework/plugins/sql/migrator.hpp"
#include "framework/plugins/sql/offline_migrations.hpp"
#include "lib/dispatch.hpp"
#include "lib/local_import_commands.hpp"

#include "select_rows.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <deque>

using namespace vt;

namespace {

// A fixed clock, handed to the commands below, so the age of a staging account is exact and does
// not depend on when the test runs.
constexpr std::int64_t now_ms = 1'800'000'000'000;
constexpr std::int64_t hour_ms = 60 * 60 * 1000;
const std::string uuid = "0b6f3f2e-7f55-4d7e-9d1c-6c1f4f1a2b3c";

// Builds an id such as "local-import:1800000000000-0b6f3f2e-...": prefix, start time in
// milliseconds, then a suffix. The time inside the id is what the purge of old imports goes by.
std::string staging_id(std::int64_t started_ms) {
    return "local-import:" + std::to_string(started_ms) + "-" + uuid;
}

// Runs all work on the calling thread, so a command has answered by the time dispatch returns.
class InlineRuntime final : public Runtime {
  public:
    void spawn(std::function<void()> task) override { task(); }
    void spawn_blocking(std::function<void()> task) override { task(); }
    void run_on_main(std::function<void()> task) override { task(); }
};

// byteSize agrees with the data: 12 base64 characters with one pad character stand for 4 * 3 - ...
// bytes.
const Json image_png = {{"imageId", "img-1"},     {"contentType", "image/png"}, {"base64Data", "iVBORw0KGgo="},
                        {"byteSize", 8},           {"createdAt", "2026-12-17T06:00:00.000Z"}};

// A null parent puts the folder at the top level and is stored as NULL.
Json folder(const std::string& id, Json parent = nullptr) {
    return {{"folderId", id}, {"name", "Folder " + id}, {"parentFolderId", parent}, {"organizerKind", nullptr}};
}

// The content holds a local image address, so the tests can see that the import stores the text
// unchanged. All fields but the id and the folder are the same for each document.
Json document(const std::string& id, Json folder_id = nullptr) {
    return {{"docId", id},
            {"title", "Title " + id},
            {"theme", "paper"},
            {"content", "![](vantrel-local-image://x) body " + id},
            {"coverMode", "article"},
            {"coverRatio", "16:9"},
            {"coverImageSource", ""},
            {"coverPrompt", "a lake"},
            {"folderId", folder_id},
            {"sortOrder", 3},
            {"createdAt", "2026-12-17T06:00:00.000Z"}};
}

// The same record as the array of its fields in declared order.
Json as_array(const Json& record, std::initializer_list<const char*> order) {
    Json fields = Json::array();
    // at() throws on a missing key, so a misspelt field name ends the test instead of putting a
    // null into the array.
    for (const char* key : order)
        fields.push_back(record.at(key));
    return fields;
}

// Call sites pass lists in braces: {folder("f1")} becomes a JSON array of one record, and
// Json::array() stands for an empty list.
Json batch(const std::string& staging, Json folders, Json images, Json documents) {
    return {{"stagingAccount", staging}, {"folders", folders}, {"images", images}, {"documents", documents}};
}

class LocalImportTest : public ::testing::Test {
  protected:
    // Builds a new database file for each test. The schema must be in place before a command runs,
    // since the commands are given only the path and do not create the tables here.
    void SetUp() override {
        file = dir.path() / "vantrel-offline.db";
        auto opened = Database::open(file);
        ASSERT_TRUE(opened) << opened.error();
        // This connection belongs to the test, for seeding rows and reading results.
        db.emplace(std::move(*opened));
        ASSERT_TRUE(apply_migrations(*db, offline_migrations()));

        auto registering = std::make_shared<DesktopCommands>();
        // The commands get three things: a check that can refuse the call, the database path, and
        // the clock. The check reads the fixture's flag on each call, so a test can change it
        // after set-up.
        ASSERT_TRUE(register_local_import_command_bodies(
            *registering, {[this]() -> Result<void> {
                               if (!loaded)
                                   return fail("desktop_database_not_loaded");
                               return {};
                           },
                           file, [] { return now_ms; }}));
        // From here on the table of commands is held through a pointer to const, so all
        // registration has to be done before this line.
        commands = registering;
        AppContext context;
        context.identity = {"Vantrel", "1.1.29", "app.vantrel.desktop"};
        context.window.label = "main";
        auto built = AppBuilder(std::make_shared<InlineRuntime>()).build_headless(std::move(context));
        ASSERT_TRUE(built) << built.error();
        app = std::move(*built);
    }

    // Sends one command through the dispatcher as the page would and returns its answer. The
    // callback writes to a local variable, which works because the inline runtime answers before
    // this method returns. A command that is unknown or silent is recorded as a test failure.
    Result<Json> call(const std::string& name, Json payload) {
        IpcCall ipc;
        ipc.command = name;
        ipc.payload.json = std::move(payload);
        ipc.caller.window_label = "main";
        std::optional<Result<Json>> answer;
        EXPECT_TRUE(dispatch_desktop_command(commands, *app, std::move(ipc),
                                             [&](Result<Json> result) { answer = std::move(result); }));
        EXPECT_TRUE(answer.has_value());
        return answer ? std::move(*answer) : Result<Json>(fail("no answer"));
    }

    // The record is wrapped under "batch", the argument name that also appears in the error texts
    // checked below.
    Result<Json> import(Json record) { return call("desktop_import_local_mode", {{"batch", std::move(record)}}); }
    // The three numbers are what the caller believes it has imported. The command compares them
    // with the staged rows before it moves anything.
    Result<Json> finalize(const std::string& staging, const std::string& target, int documents, int folders,
                          int images) {
        return call("desktop_finalize_local_mode_import",
                    {{"request",
                      {{"stagingAccount", staging},
                       {"targetAccount", target},
                       {"documents", documents},
                       {"folders", folders},
                       {"images", images}}}});
    }
    // Takes Json and not a string, so that null can be passed: an id removes that one import, null
    // removes the stale ones.
    Result<Json> abort(Json staging) {
        return call("desktop_abort_local_mode_import", {{"request", {{"stagingAccount", std::move(staging)}}}});
    }

    // A failed query is recorded and gives an empty array. A caller that then asks for at(0) gets
    // an exception, not a made-up count.
    Json rows(const std::string& sql, Json values = Json::array()) {
        auto found = select_rows(*db, sql, values);
        EXPECT_TRUE(found) << found.error();
        return found ? *found : Json::array();
    }

    // How many rows each table holds for the account: documents, folders, images.
    std::vector<int> counts(const std::string& account) {
        std::vector<int> result;
        for (const char* table : {"offline_documents", "offline_folders", "offline_images"}) {
            // A table name cannot be a bound parameter, so it is joined into the text from the
            // fixed list above, while the account is bound as $1.
            result.push_back(rows(std::string("SELECT COUNT(*) AS n FROM ") + table + " WHERE account_id = $1",
                                  Json::array({account}))
                                 .at(0)
                                 .at("n")
                                 .get<int>());
        }
        return result;
    }

    // Declared first and so destroyed last: the app, the commands and the connection are gone
    // before the directory with the file is.
    TempDir dir;
    std::filesystem::path file;
    std::optional<Database> db;
    // Tells the registered check whether the database counts as loaded. It does not open or close
    // the file.
    bool loaded = true;
    std::shared_ptr<const DesktopCommands> commands;
    std::unique_ptr<App> app;
};

// Built from uuid at start-up, so it has to stay below it: objects in one source file are
// initialised in the order they are written.
const std::string staging = staging_id(now_ms);

TEST_F(LocalImportTest, object_and_array_records_write_the_same_rows) {
    // One millisecond later gives a second valid id, so both imports can lie side by side in the
    // same tables.
    const std::string other = staging_id(now_ms + 1);
    ASSERT_TRUE(import(batch(staging, {folder("f1"), folder("f2", "f1")}, {image_png}, {document("d1", "f2")})));
    // The batch itself is an array too, in the order staging account, folders, images, documents.
    const Json array_batch = Json::array(
        {other,
         Json::array({as_array(folder("f1"), {"folderId", "name", "parentFolderId", "organizerKind"}),
                      // An optional field may be left off the end of the array.
                      Json::array({"f2", "Folder f2", "f1"})}),
         Json::array({as_array(image_png, {"imageId", "contentType", "base64Data", "byteSize", "createdAt"})}),
         Json::array({as_array(document("d1", "f2"), {"docId", "title", "theme", "content", "coverMode", "coverRatio",
                                                      "coverImageSource", "coverPrompt", "folderId", "sortOrder",
                                                      "createdAt"})})});
    ASSERT_TRUE(import(array_batch));

    for (const char* table : {"offline_documents", "offline_folders", "offline_images"}) {
        // Sorting by the second column gives both accounts the same row order, so the arrays can
        // be compared element by element.
        const std::string sql = std::string("SELECT * FROM ") + table + " WHERE account_id = $1 ORDER BY 2";
        Json first = rows(sql, Json::array({staging}));
        Json second = rows(sql, Json::array({other}));
        // Without this, two empty results would compare equal and the test would prove nothing.
        ASSERT_FALSE(first.empty()) << table;
        // The account is the one column meant to differ, so it is taken out before the comparison.
        for (auto& row : first)
            row.erase("account_id");
        for (auto& row : second)
            row.erase("account_id");
        EXPECT_EQ(first, second) << table;
    }

    // An imported document starts as a new local one: local revision 1 over base revision 0, state
    // "create", and order_dirty set while folder_dirty is not. The input has no update time, so
    // updated_at repeats createdAt.
    EXPECT_EQ(rows("SELECT doc_id, title, theme, content, folder_id, cover_mode, cover_ratio, cover_image_source, "
                   "cover_prompt, sort_order, local_revision, base_revision, created_at, updated_at, share_json, "
                   "sync_state, folder_dirty, order_dirty, change_seq, remote_snapshot, last_error "
                   "FROM offline_documents WHERE account_id = $1",
                   Json::array({staging})),
              Json::parse(R"([{"doc_id":"d1","title":"Title d1","theme":"paper",
                "content":"![](vantrel-local-image://x) body d1","folder_id":"f2","cover_mode":"article",
                "cover_ratio":"16:9","cover_image_source":"","cover_prompt":"a lake","sort_order":3,
                "local_revision":1,"base_revision":0,"created_at":"2026-12-17T06:00:00.000Z",
                "updated_at":"2026-12-17T06:00:00.000Z","share_json":null,"sync_state":"create",
                "folder_dirty":0,"order_dirty":1,"change_seq":1,"remote_snapshot":null,"last_error":null}])"));
    // f2 keeps f1 as its parent, and both folders wait to be created remotely, like the document.
    EXPECT_EQ(rows("SELECT folder_id, parent_folder_id, sync_state, change_seq FROM offline_folders "
                   "WHERE account_id = $1 ORDER BY folder_id",
                   Json::array({staging})),
              Json::parse(R"([{"folder_id":"f1","parent_folder_id":null,"sync_state":"create","change_seq":1},
                              {"folder_id":"f2","parent_folder_id":"f1","sync_state":"create","change_seq":1}])"));
    // The image is marked as of local origin and has neither an object key nor a remote address
    // yet.
    EXPECT_EQ(rows("SELECT object_key, remote_url, last_error, is_local_origin FROM offline_images "
                   "WHERE account_id = $1",
                   Json::array({staging})),
              Json::parse(R"([{"object_key":null,"remote_url":null,"last_error":null,"is_local_origin":1}])"));
}

TEST_F(LocalImportTest, unreadable_fields_are_named_in_the_failure) {
    Json bad = image_png;
    // A number sent as a string is not converted. The error gives the full path with the index, so
    // the bad record can be found in a large batch.
    bad["byteSize"] = "8";
    auto answer = import(batch(staging, Json::array(), {bad}, Json::array()));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "invalid args `batch` for command `desktop_import_local_mode`: "
                              "batch.images[0].byteSize: expected a signed 64-bit integer");
    // The array stops after the folders. Unlike the optional last field of a folder, the image
    // list is required, and the first missing list is the one named.
    auto missing = import(Json::array({staging, Json::array()}));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("batch.images: expected a sequence"), std::string::npos) << missing.error();
}

TEST_F(LocalImportTest, bad_staging_ids_are_refused_before_any_write) {
    // In turn: nothing after the prefix, a capital letter in the prefix, another kind of account,
    // and an id that is too long. The prefix has 13 characters, so 13 + 116 = 129 is refused,
    // while 13 + 115 = 128 passes further down.
    for (const std::string& id : {std::string("local-import:"), std::string("Local-import:12345"),
                                  std::string("user-1"), "local-import:" + std::string(116, 'x')}) {
        auto imported = import(batch(id, {folder("f1")}, Json::array(), Json::array()));
        ASSERT_FALSE(imported) << id;
        EXPECT_EQ(imported.error(), "local_import_staging_account_invalid") << id;
        auto aborted = abort(id);
        ASSERT_FALSE(aborted) << id;
        EXPECT_EQ(aborted.error(), "local_import_staging_account_invalid") << id;
    }
    EXPECT_TRUE(import(batch("local-import:" + std::string(115, 'x'), {folder("f1")}, Json::array(), Json::array())));
    // The one folder comes from the accepted id of 128 characters, so the refused batches left no
    // row under any account.
    EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM offline_folders").at(0).at("n"), 1);
}

TEST_F(LocalImportTest, an_image_type_outside_the_stored_four_fails_the_whole_batch) {
    // The type is compared exactly, so "IMAGE/PNG" is refused although "image/png" is stored. An
    // empty type is refused as well.
    for (const char* type : {"image/svg+xml", "text/html", "IMAGE/PNG", ""}) {
        Json svg = image_png;
        svg["contentType"] = type;
        auto answer = import(batch(staging, {folder("f1")}, {svg}, {document("d1")}));
        ASSERT_FALSE(answer) << type;
        EXPECT_EQ(answer.error(), "image_type_unsupported");
    }
    // The folder and the document were valid, yet neither is stored: one bad image fails the batch
    // as a whole.
    EXPECT_EQ(counts(staging), (std::vector<int>{0, 0, 0}));
}

TEST_F(LocalImportTest, a_failing_statement_rolls_back_the_whole_batch) {
    // The two documents share the id d1 within one account, so the second breaks the unique key.
    // The rows written before it must go as well, which the zero counts show.
    auto answer = import(batch(staging, {folder("f1")}, {image_png}, {document("d1"), document("d1")}));
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find("UNIQUE constraint failed"), std::string::npos) << answer.error();
    EXPECT_EQ(counts(staging), (std::vector<int>{0, 0, 0}));
    // The connection is usable again afterwards.
    ASSERT_TRUE(import(batch(staging, {folder("f1")}, Json::array(), {document("d1")})));
    EXPECT_EQ(counts(staging), (std::vector<int>{1, 1, 0}));
}

TEST_F(LocalImportTest, finalize_moves_all_three_tables_to_the_account) {
    // The target account already owns a document, to show that finalize adds to an account and
    // does not replace what it holds.
    ASSERT_TRUE(db->execute("INSERT INTO offline_documents (account_id, doc_id, title, local_revision, base_revision) "
                            "VALUES ('user-1', 'existing', 'Mine', 1, 1)",
                            Json::array()));
    // One import may arrive in several batches under the same staging id. The totals given to
    // finalize cover them all: 2 documents, 1 folder and 1 image.
    ASSERT_TRUE(import(batch(staging, {folder("f1")}, Json::array(), Json::array())));
    ASSERT_TRUE(import(batch(staging, Json::array(), {image_png}, Json::array())));
    ASSERT_TRUE(import(batch(staging, Json::array(), Json::array(), {document("d1", "f1"), document("d2")})));
    auto moved = finalize(staging, "user-1", 2, 1, 1);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(*moved, Json(nullptr));
    EXPECT_EQ(counts(staging), (std::vector<int>{0, 0, 0}));
    // Three documents are the existing one plus the two that were moved.
    EXPECT_EQ(counts("user-1"), (std::vector<int>{3, 1, 1}));
}

TEST_F(LocalImportTest, finalize_moves_nothing_for_a_bad_account_or_a_count_mismatch) {
    ASSERT_TRUE(import(batch(staging, {folder("f1")}, {image_png}, {document("d1"), document("d2")})));
    struct Case {
        std::string staging, target;
        int documents, folders, images;
        std::string error;
    };
    // The first four cases have matching counts, so the account is what fails them: a local, an
    // empty and a staging account are not valid targets, and a bare prefix is not a valid source.
    // The last three each change one count, upwards or downwards: 3 for 2 documents, 0 for 1
    // folder, 2 for 1 image.
    const Case cases[] = {
        {staging, "local:v1", 2, 1, 1, "local_import_account_invalid"},
        {staging, "", 2, 1, 1, "local_import_account_invalid"},
        {staging, staging_id(now_ms - 5), 2, 1, 1, "local_import_account_invalid"},
        {"local-import:", "user-1", 2, 1, 1, "local_import_account_invalid"},
        {staging, "user-1", 3, 1, 1, "local_import_incomplete"},
        {staging, "user-1", 2, 0, 1, "local_import_incomplete"},
        {staging, "user-1", 2, 1, 2, "local_import_incomplete"},
    };
    for (const auto& c : cases) {
        auto answer = finalize(c.staging, c.target, c.documents, c.folders, c.images);
        ASSERT_FALSE(answer) << c.target;
        EXPECT_EQ(answer.error(), c.error) << c.target << " " << c.documents << c.folders << c.images;
    }
    // After seven refusals the staged rows are all still there, so a corrected request could still
    // finish the import.
    EXPECT_EQ(counts(staging), (std::vector<int>{2, 1, 1}));
    EXPECT_EQ(counts("user-1"), (std::vector<int>{0, 0, 0}));
}

TEST_F(LocalImportTest, abort_without_an_id_purges_only_stale_staging_accounts) {
    // The two ages lie on either side of the limit: an import begun 23 hours ago may still be
    // running and is kept, one begun 25 hours ago is purged.
    const std::string running = staging_id(now_ms - 23 * hour_ms);
    const std::string stale = staging_id(now_ms - 25 * hour_ms);
    // Has the prefix but no start time. Its age cannot be told, and it is purged with the stale
    // ones.
    const std::string timeless = "local-import:" + uuid;
    for (const auto& account : {running, stale, timeless})
        ASSERT_TRUE(import(batch(account, {folder("f1")}, {image_png}, {document("d1")})));
    // Rows the purge must leave alone. The upper-case id matters because LIKE in SQLite ignores
    // ASCII case by default, so a plain LIKE on the prefix would take that row too.
    ASSERT_TRUE(db->execute("INSERT INTO offline_folders (account_id, folder_id, name) VALUES "
                            "('user-1', 'f1', 'Kept'), ('local:v1', 'f1', 'Kept'), ('LOCAL-IMPORT:1-x', 'f1', 'Kept')",
                            Json::array()));

    ASSERT_TRUE(abort(nullptr));
    EXPECT_EQ(counts(running), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(counts(stale), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(counts(timeless), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM offline_folders WHERE name = 'Kept'").at(0).at("n"), 3);

    // With an id given, age plays no part: the import that the purge has just spared is removed.
    ASSERT_TRUE(abort(running));
    EXPECT_EQ(counts(running), (std::vector<int>{0, 0, 0}));
}

TEST_F(LocalImportTest, every_command_needs_the_loaded_database) {
    // The file stays open and migrated, so the refusal comes from the check and not from a failing
    // query.
    loaded = false;
    // All three calls have run by the time the loop starts, since the list is built first. The
    // refused import leaves nothing for finalize to find, yet the answer is the same for each
    // command, because the check comes before the counts.
    for (auto answer : {import(batch(staging, {folder("f1")}, Json::array(), Json::array())),
                        finalize(staging, "user-1", 0, 1, 0), abort(nullptr)}) {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "desktop_database_not_loaded");
    }
}

} // namespace

/*
 * Drives SqlPlugin through invoke, as the page does, and checks the answers, files and errors that
 * come back. The call helper packs a command and its JSON arguments into an IpcCall and blocks
 * until the reply arrives, so most tests read as plain sequential calls; the test that must see an
 * answer still pending uses Answer directly. A database has to be loaded, by the load command or
 * by preloading, before statements can reach it. Each test declares its TempDir ahead of the
 * plug-in, so the plug-in is destroyed before its files are removed.
 */
#include "framework/plugins/sql/offline_migrations.hpp"
#include "framework/plugins/sql/sql_plugin.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vt;
using namespace std::chrono_literals;

namespace {

// Turns the plug-in's callback reply into something a test can wait for. The callback shares
// ownership of the promise, so a reply that comes after this object is gone still has somewhere to
// go. One Answer takes one reply: a second set_value would throw.
class Answer {
  public:
    IpcReply reply() {
        return [promise = m_promise](Result<Json> result) { promise->set_value(std::move(result)); };
    }
    bool arrived() { return m_future.wait_for(0s) == std::future_status::ready; }
    // Gives up after ten seconds, so a lost reply fails the test instead of hanging it. The future
    // is emptied by the first successful get, so this can be called once.
    Result<Json> get() {
        if (m_future.wait_for(10s) != std::future_status::ready)
            return fail("no answer");
        return m_future.get();
    }

  private:
    std::shared_ptr<std::promise<Result<Json>>> m_promise = std::make_shared<std::promise<Result<Json>>>();
    // Initialised from m_promise, so it must stay declared after it.
    std::future<Result<Json>> m_future = m_promise->get_future();
};

Result<Json> call(SqlPlugin& plugin, const std::string& command, Json args) {
    IpcCall ipc;
    ipc.command = "plugin:sql|" + command;
    ipc.payload.json = std::move(args);
    Answer answer;
    plugin.invoke(command, std::move(ipc), answer.reply());
    auto result = answer.get();
    // What the page receives: select answers are sent on as JSON text.
    if (result) {
        // An answer that carries no such text, like the plain string from load, is returned as it
        // came.
        if (auto text = json_text_of(*result))
            return Json::parse(*text);
    }
    return result;
}

SqlPluginOptions options_for(const std::filesystem::path& dir) {
    SqlPluginOptions options;
    options.config_dir = dir;
    return options;
}

// The URL stands in both lists on purpose: preload says which database to open at start-up, and
// migrations are looked up by the same URL.
SqlPluginOptions offline_options(const std::filesystem::path& dir) {
    return {.config_dir = dir,
            .preload = {std::string(offline_database_url)},
            .migrations = {{std::string(offline_database_url), offline_migrations()}}};
}

} // namespace

// The names cover a parent directory, a subdirectory, an absolute path, a bare "..", an empty
// name, a missing scheme and a foreign scheme. An error alone is not enough: the checks after the
// loop make sure that no file or directory was created on the way to it.
TEST(SqlPlugin, refuses_names_that_leave_the_configuration_directory) {
    TempDir dir;
    SqlPlugin plugin(options_for(dir.path() / "config"));
    for (const char* url : {"sqlite:../x.db", "sqlite:a/b.db", "sqlite:/tmp/x.db", "sqlite:..",
                            "sqlite:", "x.db", "postgres:x"}) {
        auto loaded = call(plugin, "load", {{"db", url}});
        EXPECT_FALSE(loaded) << url;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.db"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "config" / "a"));
}

TEST(SqlPlugin, statements_cannot_open_or_write_other_files) {
    TempDir dir;
    SqlPlugin plugin(options_for(dir.path() / "config"));
    ASSERT_TRUE(call(plugin, "load", {{"db", "sqlite:main.db"}}));
    // The target lies in the writable temporary directory, so a refusal cannot be put down to a
    // missing folder or lacking permission.
    const auto outside = (dir.path() / "outside.db").string();
    for (const std::string& query :
         {"ATTACH DATABASE '" + outside + "' AS other", "VACUUM INTO '" + outside + "'"}) {
        auto result =
            call(plugin, "execute", {{"db", "sqlite:main.db"}, {"query", query}, {"values", Json::array()}});
        EXPECT_FALSE(result) << query;
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
}

TEST(SqlPlugin, load_select_execute_close_answer_in_the_page_shapes) {
    TempDir dir;
    SqlPlugin plugin(options_for(dir.path() / "config"));
    auto loaded = call(plugin, "load", {{"db", "sqlite:notes.db"}});
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, "sqlite:notes.db");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "config" / "notes.db"));

    ASSERT_TRUE(call(plugin, "execute",
                     {{"db", "sqlite:notes.db"},
                      {"query", "CREATE TABLE n (id INTEGER PRIMARY KEY, t TEXT)"},
                      {"values", Json::array()}}));
    auto inserted = call(plugin, "execute",
                         {{"db", "sqlite:notes.db"},
                          {"query", "INSERT INTO n (t) VALUES ($1), ($2)"},
                          {"values", {"a", "b"}}});
    ASSERT_TRUE(inserted) << inserted.error();
    // The two rows get ids 1 and 2 in the new table, so the number of inserted rows and the last
    // id are both 2.
    EXPECT_EQ(*inserted, Json::array({2, 2}));

    auto rows =
        call(plugin, "select",
             {{"db", "sqlite:notes.db"}, {"query", "SELECT id, t FROM n WHERE t = $1"}, {"values", {"b"}}});
    ASSERT_TRUE(rows) << rows.error();
    // Rows are arrays in the order of "columns", not objects. The row with "b" was inserted
    // second, hence id 2.
    EXPECT_EQ(*rows, Json::parse(R"({"columns":["id","t"],"rows":[[2,"b"]]})"));

    auto failed =
        call(plugin, "select",
             {{"db", "sqlite:notes.db"}, {"query", "SELECT nope FROM n"}, {"values", Json::array()}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "no such column: nope");

    auto closed = call(plugin, "close", {{"db", "sqlite:notes.db"}});
    ASSERT_TRUE(closed) << closed.error();
    EXPECT_EQ(*closed, true);
    auto after_close =
        call(plugin, "select", {{"db", "sqlite:notes.db"}, {"query", "SELECT 1"}, {"values", Json::array()}});
    ASSERT_FALSE(after_close);
    EXPECT_EQ(after_close.error(), "database sqlite:notes.db not loaded");
}

TEST(SqlPlugin, statements_and_close_run_off_the_calling_thread_in_order) {
    TempDir dir;
    SqlPlugin plugin(options_for(dir.path()));
    ASSERT_TRUE(call(plugin, "load", {{"db", "sqlite:q.db"}}));
    auto connection = plugin.connection("sqlite:q.db");
    ASSERT_TRUE(connection);

    // Hold the connection's worker; the plug-in must still return at once.
    std::promise<void> release;
    // A shared future can be copied along with the lambda that captures it, which a plain future
    // cannot.
    auto held = release.get_future().share();
    connection->submit([held](Result<Database*>) { held.wait(); });

    IpcCall ipc;
    ipc.payload.json = {{"db", "sqlite:q.db"}, {"query", "SELECT 7 AS n"}, {"values", Json::array()}};
    Answer answer;
    plugin.invoke("select", std::move(ipc), answer.reply());
    // The worker is released further down on this same thread, so an invoke that waited for the
    // select would never return.
    EXPECT_FALSE(answer.arrived());

    // Closing does not wait here either, and lets the queued select finish.
    IpcCall close_call;
    close_call.payload.json = {{"db", "sqlite:q.db"}};
    Answer closed;
    plugin.invoke("close", std::move(close_call), closed.reply());
    EXPECT_FALSE(closed.arrived());
    // Gives up the test's own hold on the connection, so the queued select and close have to
    // finish without it.
    connection.reset();

    release.set_value();
    auto rows = answer.get();
    ASSERT_TRUE(rows) << rows.error();
    // The select was queued ahead of the close and still answers with its row, which shows that
    // the order was kept. The JSON text is parsed here because this test does not go through call.
    EXPECT_EQ(Json::parse(*json_text_of(*rows))["rows"], Json::parse("[[7]]"));
    auto close_answer = closed.get();
    ASSERT_TRUE(close_answer) << close_answer.error();
    EXPECT_EQ(*close_answer, true);
}

TEST(SqlPlugin, preload_creates_and_migrates_the_offline_database) {
    TempDir dir;
    // Two levels are missing, so initialize has to create the parent as well as the directory
    // itself.
    const auto config = dir.path() / "missing" / "app.vantrel.desktop";
    SqlPlugin plugin(offline_options(config));
    auto before = offline_sqlite_pool(plugin);
    ASSERT_FALSE(before);
    EXPECT_EQ(before.error(), "desktop_database_not_loaded");

    // With this mask a directory made with default permissions would come out as 0755, so finding
    // 0700 below shows that the mode was chosen explicitly. The mask belongs to the whole process
    // and is put back before an assertion can leave the test.
    const mode_t previous = ::umask(022);
    auto initialized = plugin.initialize();
    ::umask(previous);
    ASSERT_TRUE(initialized) << initialized.error();
    EXPECT_TRUE(std::filesystem::exists(config / "vantrel-offline.db"));
    for (const auto& created : {config, config.parent_path()}) {
        struct stat info {};
        ASSERT_EQ(::stat(created.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700) << created;
    }
    ASSERT_TRUE(offline_sqlite_pool(plugin));

    auto rows = call(plugin, "select",
                     {{"db", "sqlite:vantrel-offline.db"},
                      {"query", "SELECT count(*) AS n FROM _vantrel_migrations"},
                      {"values", Json::array()}});
    ASSERT_TRUE(rows) << rows.error();
    // The count is tied to the migrations that initialize applies, so adding one to the offline
    // list needs a new number here.
    EXPECT_EQ((*rows)["rows"], Json::parse("[[7]]"));

    // The page loading the preloaded database reuses the same connection.
    auto loaded = call(plugin, "load", {{"db", "sqlite:vantrel-offline.db"}});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(plugin.connection("sqlite:vantrel-offline.db"), *offline_sqlite_pool(plugin));

    // An argument object without "db" names no database, and the offline one is closed by it too.
    ASSERT_TRUE(call(plugin, "close", Json::object()));
    EXPECT_FALSE(offline_sqlite_pool(plugin));
}

TEST(SqlPlugin, preload_fails_with_a_description_when_a_migration_fails) {
    TempDir dir;
    SqlPluginOptions options{.config_dir = dir.path(),
                             .preload = {"sqlite:broken.db"},
                             .migrations = {{"sqlite:broken.db", {{1, "broken", "CREATE TABLE ("}}}}};
    SqlPlugin plugin(std::move(options));
    auto initialized = plugin.initialize();
    ASSERT_FALSE(initialized);
    // The URL, the migration's number and name, and SQLite's own text together tell which step
    // stopped the start-up.
    EXPECT_EQ(initialized.error(), "sqlite:broken.db: migration 1 (broken) failed: near \"(\": syntax error");
}

// Start-up starts the preload early; initialising waits for it and reports
// its failure as it would have found it.
TEST(SqlPlugin, preloading_started_early_is_loaded_or_reported_by_initialize) {
    TempDir dir;
    SqlPlugin plugin(offline_options(dir.path()));
    plugin.start_preloading();
    // The pool has to stay unavailable until initialize has run, however far the early work has
    // got.
    EXPECT_FALSE(offline_sqlite_pool(plugin));
    auto initialized = plugin.initialize();
    ASSERT_TRUE(initialized) << initialized.error();
    EXPECT_TRUE(offline_sqlite_pool(plugin));

    // A directory with the database's name makes opening the file fail, which gives the early
    // preload an error to hand on to initialize.
    std::filesystem::create_directories(dir.path() / "occupied" / "vantrel-offline.db");
    SqlPlugin blocked(offline_options(dir.path() / "occupied"));
    blocked.start_preloading();
    auto refused = blocked.initialize();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("sqlite:vantrel-offline.db: ")) << refused.error();
    EXPECT_FALSE(offline_sqlite_pool(blocked));
}

TEST(SqlPlugin, an_oversized_answer_fails_its_own_call_and_the_connection_goes_on) {
    TempDir dir;
    auto options = options_for(dir.path());
    options.max_result_bytes = 4096;
    SqlPlugin plugin(options);
    ASSERT_TRUE(call(plugin, "load", {{"db", "sqlite:b.db"}}));
    // The blob would be 150,000,000 bytes against a limit of 4096.
    auto oversized = call(plugin, "select", {{"db", "sqlite:b.db"}, {"query", "SELECT zeroblob(150000000)"}});
    ASSERT_FALSE(oversized);
    EXPECT_TRUE(oversized.error().starts_with("sql_result_too_large")) << oversized.error();
    auto next = call(plugin, "select", {{"db", "sqlite:b.db"}, {"query", "SELECT x'00ff' AS b"}});
    ASSERT_TRUE(next) << next.error();
    // Blobs travel as an object with base64 text. The bytes 00 ff split into the six-bit groups 0,
    // 15 and 60, which are A, P and 8, with one "=" as padding.
    EXPECT_EQ(*next, Json::parse(R"({"columns":["b"],"rows":[[{"base64":"AP8="}]]})"));
}

namespace {

// In a child process of its own: a private user and mount namespace where
// the directory is mounted read-only, as a database on a read-only volume
// would be. Exit 0: the check passed; 77: the machine allows no such
// namespace.
template <typename Check> int run_on_read_only_mount(const std::filesystem::path& dir, Check check) {
    // The fork keeps the namespaces and the mount out of the test process. It also leaves the
    // child with a single thread, which unshare needs for a new user namespace.
    const pid_t child = ::fork();
    if (child == 0) {
        // Read before unshare, because afterwards the ids show as unmapped until the map files are
        // written.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(77);
        // Without this an unprivileged process may not write gid_map, so it comes first. Each
        // temporary stream closes at the end of its statement, so each write is done before the
        // next.
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        // Takes two calls: the first bind ignores the read-only flag, and only a remount of the
        // bind can set it.
        if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            ::_exit(77);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and gives -1, which matches neither the pass nor
    // the skip value.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(SqlPlugin, a_database_on_a_read_only_mount_fails_set_up_with_a_clear_message) {
    TempDir dir;
    const std::string url(offline_database_url);
    {
        // Creates and migrates the database while the directory is still writable. The scope ends
        // the plug-in before the child starts, so the child meets a complete, closed database.
        SqlPlugin plugin({dir.path(), {url}, {{url, offline_migrations()}}});
        ASSERT_TRUE(plugin.initialize());
    }
    // Runs in the child, where a failed expectation would not reach the parent's test result; it
    // therefore prints its reason and returns a bool that becomes the exit code.
    const int status = run_on_read_only_mount(dir.path(), [&] {
        SqlPlugin plugin({dir.path(), {url}, {{url, offline_migrations()}}});
        auto started = plugin.initialize();
        if (started) {
            std::fprintf(stderr, "set-up succeeded on a read-only mount\n");
            return false;
        }
        const bool clear = started.error().starts_with(url + ": the database cannot be written: ") &&
                           started.error().ends_with("Read-only file system");
        if (!clear)
            std::fprintf(stderr, "unclear message: %s\n", started.error().c_str());
        return clear;
    });
    if (status == 77)
        GTEST_SKIP() << "no user and mount namespaces here";
    EXPECT_EQ(status, 0);
}

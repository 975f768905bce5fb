/*
 * Checks that `restart` runs its steps in the right order and undoes them when the new program
 * can't be started. Real files in a temporary directory play the program, and hooks that record
 * their names show what ran and when. On success the release hooks come first, then the start,
 * then quit; on a failed start the recovery hooks run and quit doesn't. The last test puts a real
 * SQL plug-in behind those hooks.
 */
#include "common/ipc.hpp"
#include "framework/plugins/process/process_plugin.hpp"
#include "framework/plugins/sql/database_restart.hpp"
#include "framework/plugins/sql/sql_plugin.hpp"
#include "plugin_harness.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::call_plugin;

TEST(ProcessPlugin, restart_releases_first_then_starts_the_program_and_quits) {
    // The process id in the name keeps test runs at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("vt-restart-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path program = dir / "program";
    const fs::path marker = dir / "started";
    // The marker appears whole, by a rename, so it is never read half written.
    std::ofstream(program) << "#!/bin/sh\necho \"$#\" > '" << marker.string() << ".part' && mv '"
                           << marker.string() << ".part' '" << marker.string() << "'\n";
    // The stream above was a temporary, so the script is already written and closed when it is
    // made executable.
    fs::permissions(program, fs::perms(0755));

    std::vector<std::string> steps;
    std::mutex mutex;
    // Hooks may run on one of the runtime's threads while the test reads the list, hence the lock.
    auto record = [&](std::string step) {
        std::lock_guard lock(mutex);
        steps.push_back(std::move(step));
    };
    auto runtime = std::make_shared<testing::ThreadRuntime>();
    ProcessPlugin plugin({runtime,
                          program,
                          {[&] {
                              EXPECT_FALSE(fs::exists(marker)) << "started before the database was closed";
                              record("release");
                          }},
                          [&] { record("quit"); },
                          {}});
    // The answer doesn't wait for the script to finish, so what follows is polled for.
    ASSERT_TRUE(call_plugin(plugin, "restart", Json::object()));

    // Waits up to 200 × 10 ms, about 2 seconds. If the marker never appears, the line read below
    // stays empty and the comparison with "0" fails.
    for (int i = 0; i < 200 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream started(marker);
    std::string arguments;
    std::getline(started, arguments);
    EXPECT_EQ(arguments, "0"); // started with no arguments
    // Quit may be recorded after the marker appears, so this waits for the second step. The lock
    // is held only for the look at the list, or the hook could not add to it.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard lock(mutex);
            if (steps.size() == 2)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(steps, (std::vector<std::string>{"release", "quit"}));
    fs::remove_all(dir);
}

TEST(ProcessPlugin, a_missing_program_fails_before_anything_is_released) {
    bool released = false;
    bool quit = false;
    ProcessPlugin plugin(
        {std::make_shared<testing::ThreadRuntime>(), "/nonexistent/vantrel", {[&] { released = true; }}, [&] {
             quit = true;
         },
         {}});
    // The path is checked before the first hook runs, so an application that can't restart carries
    // on with its database still open.
    auto answer = call_plugin(plugin, "restart", Json::object());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "cannot restart: program not found");
    EXPECT_FALSE(released);
    EXPECT_FALSE(quit);
}

// An executable file that is no program: the start itself fails, after the
// plug-in's own checks have passed.
fs::path unstartable_program(const fs::path& dir) {
    // The text has neither a "#!" line nor a binary header, so the system refuses to execute it
    // even though the file mode allows it.
    const fs::path program = dir / "program";
    std::ofstream(program) << "not a program\n";
    fs::permissions(program, fs::perms(0755));
    return program;
}

TEST(ProcessPlugin, a_program_that_cannot_start_takes_everything_back_and_answers_the_error) {
    const fs::path dir = fs::temp_directory_path() / ("vt-restart-fail-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::string> steps;
    std::mutex mutex;
    auto record = [&](std::string step) {
        std::lock_guard lock(mutex);
        steps.push_back(std::move(step));
    };
    ProcessPluginOptions options;
    options.runtime = std::make_shared<testing::ThreadRuntime>();
    options.program = unstartable_program(dir);
    options.before_restart = {[&] { record("release database"); }, [&] { record("release lock"); }};
    // Listed in the same order as the release hooks but run from last to first, so what was
    // released last is taken back first.
    options.after_failed_restart = {[&] { record("take database"); }, [&] { record("take lock"); }};
    options.quit = [&] { record("quit"); };
    ProcessPlugin plugin(std::move(options));

    auto answer = call_plugin(plugin, "restart", Json::object());
    ASSERT_FALSE(answer);
    // Only the start is compared, as the rest describes the failure and its wording isn't fixed
    // here.
    EXPECT_TRUE(answer.error().starts_with("cannot restart: ")) << answer.error();
    std::lock_guard lock(mutex);
    // The lock was released second and is taken first, and the database follows it. "quit" is
    // absent: the application stays up after a failed start.
    EXPECT_EQ(steps, (std::vector<std::string>{"release database", "release lock", "take lock", "take database"}));
    fs::remove_all(dir);
}

// The page's next SQL call after a failed restart finds its database open.
TEST(ProcessPlugin, after_a_failed_restart_the_offline_database_answers_again) {
    const fs::path dir = fs::temp_directory_path() / ("vt-restart-sql-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string url = "sqlite:vantrel-offline.db";
    auto sql = std::make_shared<SqlPlugin>(SqlPluginOptions{dir / "config", {url}, {}});
    ASSERT_TRUE(sql->initialize());
    // The row is written before the restart, so the select afterwards can tell the old database
    // from a new, empty one.
    ASSERT_TRUE(call_plugin(*sql, "execute", {{"db", url}, {"query", "CREATE TABLE notes (title TEXT)"}}));
    ASSERT_TRUE(call_plugin(*sql, "execute", {{"db", url}, {"query", "INSERT INTO notes VALUES ('kept')"}}));

    ProcessPluginOptions options;
    options.runtime = std::make_shared<testing::ThreadRuntime>();
    options.program = unstartable_program(dir);
    // Both steps work on the same plug-in object that the test queries, so the select at the end
    // goes through the reopened database.
    auto steps = database_restart_steps(sql, url);
    options.before_restart = {steps.close};
    options.after_failed_restart = {steps.reopen};
    bool quit = false;
    options.quit = [&] { quit = true; };
    ProcessPlugin plugin(std::move(options));

    ASSERT_FALSE(call_plugin(plugin, "restart", Json::object()));
    auto rows = call_plugin(*sql, "select", {{"db", url}, {"query", "SELECT title FROM notes"}});
    ASSERT_TRUE(rows) << rows.error();
    // The rows come as JSON text. Parsing both sides compares the content and leaves spacing and
    // key order out of it.
    EXPECT_EQ(Json::parse(json_text_of(*rows).value()), Json::parse(R"({"columns":["title"],"rows":[["kept"]]})"));
    EXPECT_FALSE(quit);
    fs::remove_all(dir);
}

} // namespace
} // namespace vt

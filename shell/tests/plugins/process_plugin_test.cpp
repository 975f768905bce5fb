#include "framework/plugins/process/process_plugin.hpp"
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
    const fs::path dir = fs::temp_directory_path() / ("vt-restart-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path program = dir / "program";
    const fs::path marker = dir / "started";
    std::ofstream(program) << "#!/bin/sh\necho \"$#\" > '" << marker.string() << "'\n";
    fs::permissions(program, fs::perms(0755));

    std::vector<std::string> steps;
    std::mutex mutex;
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
                          [&] { record("quit"); }});
    ASSERT_TRUE(call_plugin(plugin, "restart", Json::object()));

    for (int i = 0; i < 200 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream started(marker);
    std::string arguments;
    std::getline(started, arguments);
    EXPECT_EQ(arguments, "0"); // started with no arguments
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
         }});
    auto answer = call_plugin(plugin, "restart", Json::object());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "cannot restart: program not found");
    EXPECT_FALSE(released);
    EXPECT_FALSE(quit);
}

} // namespace
} // namespace vt

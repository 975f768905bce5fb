#include "framework/event_registry.hpp"
#include "framework/reply.hpp"
#include "framework/thread_pool.hpp"

#include <atomic>
#include <gtest/gtest.h>

namespace vt {
namespace {

// Runs main-thread work at once, on the calling thread.
class InlineRuntime final : public Runtime {
  public:
    void spawn(std::function<void()> task) override { task(); }
    void spawn_blocking(std::function<void()> task) override { task(); }
    void run_on_main(std::function<void()> task) override { task(); }
};

TEST(IpcReply, answers_once_and_a_dropped_reply_rejects) {
    auto runtime = std::make_shared<InlineRuntime>();
    std::vector<std::string> settled;
    {
        auto reply = make_ipc_reply(runtime, "a", [&](std::string text) { settled.push_back(text); });
        reply(Json(1));
        reply(Json(2));
    }
    {
        auto dropped =
            make_ipc_reply(runtime, "plugin:sql|select", [&](std::string text) { settled.push_back(text); });
    }
    EXPECT_EQ(settled,
              (std::vector<std::string>{"11", "0Command plugin:sql|select ended without an answer"}));
}

TEST(EventRegistry, keeps_registration_order_without_duplicates) {
    EventRegistry registry;
    registry.listen("a", 3);
    registry.listen("a", 1);
    registry.listen("a", 3);
    registry.listen("b", 2);
    EXPECT_EQ(registry.handlers("a"), (std::vector<std::int64_t>{3, 1}));
    registry.unlisten("a", 3);
    registry.unlisten("missing", 9);
    EXPECT_EQ(registry.handlers("a"), (std::vector<std::int64_t>{1}));
    registry.clear();
    EXPECT_TRUE(registry.handlers("b").empty());
}

TEST(EventRegistry, delivery_script_quotes_the_event_name) {
    EXPECT_EQ(event_delivery_script("x\");alert(\"1", R"({"a":1})", {4, 5}),
              R"(window.__VANTREL_IPC__.__emit([4,5],"x\");alert(\"1",{"a":1});)");
}

TEST(ThreadPool, runs_every_task_and_survives_one_that_throws) {
    std::atomic<int> done{0};
    {
        ThreadPool pool(3);
        pool.post([] { throw std::runtime_error("boom"); });
        for (int i = 0; i < 100; ++i)
            pool.post([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 100);
}

} // namespace
} // namespace vt

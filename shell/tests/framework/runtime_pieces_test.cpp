/*
 * Tests the small parts that carry work and answers between threads: the reply that settles once,
 * the event handler registry, the thread pool and the GLib runtime. The reply tests use runtimes
 * that run or queue main-thread work under the test's control, so the order of events is fixed.
 * The pool and runtime tests use real threads and lean on destructors or shut_down to wait for the
 * work before results are read.
 */
#include "framework/event_registry.hpp"
#include "framework/glib.runtime.hpp"
#include "framework/reply.hpp"
#include "framework/thread_pool.hpp"
#include "inline_runtime.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace vt {
namespace {

using testing::InlineRuntime;

TEST(IpcReply, answers_once_and_a_dropped_reply_rejects) {
    auto runtime = std::make_shared<InlineRuntime>();
    std::vector<std::string> settled;
    {
        auto reply = make_ipc_reply(runtime, "a", [&](std::string text) { settled.push_back(text); });
        // "11" is the success digit 1 followed by the value 1. The second call finds the reply
        // already used and changes nothing.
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

// Holds main-thread work until the test, playing the main thread, runs it.
class QueuedRuntime final : public Runtime {
  public:
    void spawn(std::function<void()> task) override { task(); }
    void spawn_blocking(std::function<void()> task) override { task(); }
    void run_on_main(std::function<void()> task) override {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    void run_main_tasks() {
        // The queue is swapped out under the lock and run without it, so a task may call
        // run_on_main again without deadlocking. What it adds waits for the next run.
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(m_mutex);
            tasks.swap(m_tasks);
        }
        for (auto& task : tasks)
            task();
    }

  private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

// Stands in for the WebKit reply or request behind a settle function: it may
// be released only on the main thread.
struct Transport {
    explicit Transport(std::thread::id* released_on) : released_on(released_on) {}
    // Writes through the pointer on destruction, so the variable it points to must outlive the
    // last owner of the transport.
    ~Transport() { *released_on = std::this_thread::get_id(); }
    std::thread::id* released_on;
};

TEST(IpcReply, the_transport_is_released_on_the_main_thread_when_a_worker_lets_go_last) {
    for (const bool answer : {true, false}) {
        auto runtime = std::make_shared<QueuedRuntime>();
        std::thread::id released_on;
        std::vector<std::string> settled;
        auto transport = std::make_shared<Transport>(&released_on);
        auto reply = make_ipc_reply(
            runtime, "a", [transport, &settled](std::string text) { settled.push_back(std::move(text)); });
        // Leaves the settle function as the only owner, so the recorded thread is the one on which
        // that function is destroyed.
        transport.reset();

        // The two promises fix the order: the worker answers or drops, the main thread then runs
        // its queue, and only after that does the worker let go of its reply. Without them the
        // worker could finish first and the case in the test's name would not be exercised.
        std::promise<void> answered;
        std::promise<void> main_ran;
        std::thread worker([&, reply = std::move(reply)]() mutable {
            if (answer)
                reply(Json(1));
            else
                reply = nullptr;
            answered.set_value();
            main_ran.get_future().wait();
            reply = nullptr;
        });
        answered.get_future().wait();
        runtime->run_main_tasks();
        main_ran.set_value();
        worker.join();

        EXPECT_EQ(settled, std::vector<std::string>{answer ? "11" : "0Command a ended without an answer"});
        EXPECT_EQ(released_on, std::this_thread::get_id()) << (answer ? "answered" : "dropped");
    }
}

TEST(EventRegistry, keeps_registration_order_without_duplicates) {
    EventRegistry registry;
    registry.listen("a", 3);
    registry.listen("a", 1);
    // Registering 3 again neither adds it nor moves it behind 1.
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
    // The name holds a quote and a closing parenthesis. It is escaped as a JSON string and stays
    // one argument of the call, while the payload, already JSON, goes in as it is.
    EXPECT_EQ(event_delivery_script("x\");alert(\"1", R"({"a":1})", {4, 5}),
              R"(window.__VANTREL_IPC__.__emit([4,5],"x\");alert(\"1",{"a":1});)");
}

TEST(ThreadPool, runs_every_task_and_survives_one_that_throws) {
    std::atomic<int> done{0};
    {
        // The count is read right after this scope, so the pool's destructor has to finish the
        // queued tasks before it returns.
        ThreadPool pool(3);
        pool.post([] { throw std::runtime_error("boom"); });
        for (int i = 0; i < 100; ++i)
            pool.post([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 100);
}

// Workers start as tasks arrive; tasks that need each other still all run at
// once, up to the pool's size.
TEST(ThreadPool, runs_as_many_tasks_at_once_as_its_size) {
    std::mutex mutex;
    std::condition_variable arrival;
    int arrived = 0;
    std::atomic<int> met{0};
    {
        ThreadPool pool(3);
        for (int i = 0; i < 3; ++i) {
            pool.post([&] {
                std::unique_lock lock(mutex);
                ++arrived;
                arrival.notify_all();
                // Waiting releases the mutex, which lets the other tasks arrive. If only two ran
                // at once, at least one would time out after 5 seconds and met would stay below 3.
                if (arrival.wait_for(lock, std::chrono::seconds(5), [&] { return arrived == 3; }))
                    ++met;
            });
        }
    }
    EXPECT_EQ(met.load(), 3);
}

// An async task that hands work to the blocking pool while the runtime is
// going away: the blocking pool must still be there to take it.
TEST(GlibRuntime, async_work_may_hand_work_to_the_blocking_pool_while_the_runtime_goes) {
    std::atomic<bool> ran{false};
    {
        GlibRuntime runtime;
        runtime.spawn([&runtime, &ran] {
            // Gives the scope time to end, so the hand-over below happens while the destructor is
            // already waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            runtime.spawn_blocking([&ran] { ran = true; });
        });
    }
    EXPECT_TRUE(ran);
}

// Destroyed when it has not run: stands for a reply that rejects.
struct DropWitness {
    std::shared_ptr<std::atomic<int>> drops;
    ~DropWitness() {
        if (drops)
            ++*drops;
    }
};

TEST(GlibRuntime, shut_down_finishes_work_waiting_for_the_main_thread_then_drops_later_work) {
    GlibRuntime runtime;
    std::atomic<bool> finished{false};
    runtime.spawn_blocking([&] {
        // The task blocks until the main thread runs something, while the main thread is inside
        // shut_down. So shut_down must keep running main-thread work as it waits, or both would
        // wait for ever. The spawn that follows must still be accepted.
        std::promise<void> answered;
        runtime.run_on_main([&] { answered.set_value(); });
        answered.get_future().wait();
        runtime.spawn([&] { finished = true; });
    });
    runtime.shut_down();
    EXPECT_TRUE(finished);

    auto drops = std::make_shared<std::atomic<int>>(0);
    auto witness = [&drops] {
        auto made = std::make_shared<DropWitness>();
        made->drops = drops;
        return made;
    };
    bool ran = false;
    // After shut_down a task is destroyed instead of run. Each closure owns its own witness, so
    // two drops mean that both were released by the time the calls returned.
    runtime.spawn([held = witness(), &ran] { ran = true; });
    runtime.spawn_blocking([held = witness(), &ran] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(*drops, 2);
}

} // namespace
} // namespace vt

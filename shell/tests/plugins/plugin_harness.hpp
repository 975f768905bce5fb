#pragma once

// Calling a plug-in the way the framework does, and waiting for its answer.

#include "common/ipc.hpp"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vt::testing {

// Runs spawned work on threads of its own; main-thread work runs inline.
class ThreadRuntime final : public Runtime {
  public:
    ~ThreadRuntime() override {
        // A task may hold the last reference to its runtime.
        for (auto& thread : m_threads) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
    }
    void spawn(std::function<void()> task) override { start(std::move(task)); }
    void spawn_blocking(std::function<void()> task) override { start(std::move(task)); }
    void run_on_main(std::function<void()> task) override { task(); }

  private:
    void start(std::function<void()> task) {
        std::lock_guard lock(m_mutex);
        m_threads.emplace_back(std::move(task));
    }
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

// Starts the call; get() waits for the answer.
class PendingAnswer {
  public:
    PendingAnswer(Plugin& plugin, const std::string& command, Json args) {
        IpcCall call;
        call.command = "plugin:" + plugin.name() + "|" + command;
        call.payload.json = std::move(args);
        auto promise = std::make_shared<std::promise<Result<Json>>>();
        m_answer = promise->get_future();
        plugin.invoke(command, std::move(call),
                      [promise](Result<Json> result) { promise->set_value(std::move(result)); });
    }

    Result<Json> get() {
        if (m_answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            return fail("no answer in time");
        return m_answer.get();
    }

  private:
    std::future<Result<Json>> m_answer;
};

inline Result<Json> call_plugin(Plugin& plugin, const std::string& command, Json args) {
    return PendingAnswer(plugin, command, std::move(args)).get();
}

} // namespace vt::testing

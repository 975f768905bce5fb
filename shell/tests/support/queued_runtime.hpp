#pragma once

// A runtime for tests that keeps pool work until the test runs it, so that an
// answer given later shows; main-thread work runs at once.

#include "common/ipc.hpp"

#include <deque>
#include <functional>

namespace vt::testing {

class QueuedRuntime final : public Runtime {
  public:
    void spawn(std::function<void()> task) override { pool.push_back(std::move(task)); }
    void spawn_blocking(std::function<void()> task) override { pool.push_back(std::move(task)); }
    void run_on_main(std::function<void()> task) override { task(); }
    void run_pool() {
        while (!pool.empty()) {
            auto task = std::move(pool.front());
            pool.pop_front();
            task();
        }
    }
    std::deque<std::function<void()>> pool;
};

} // namespace vt::testing

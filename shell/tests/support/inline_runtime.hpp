#pragma once

// A runtime for tests that runs main-thread and pool work at once, on the
// calling thread.

#include "common/ipc.hpp"

#include <functional>

namespace vt::testing {

class InlineRuntime final : public Runtime {
  public:
    void spawn(std::function<void()> task) override { task(); }
    void spawn_blocking(std::function<void()> task) override { task(); }
    void run_on_main(std::function<void()> task) override { task(); }
};

} // namespace vt::testing

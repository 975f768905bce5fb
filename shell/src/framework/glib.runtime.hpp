#pragma once

#include "common/ipc.hpp"
#include "framework/thread_pool.hpp"

namespace vt {

// Main-thread work goes through the default GLib main context, in the order
// it was posted.
class GlibRuntime final : public Runtime {
  public:
    GlibRuntime();
    void spawn(std::function<void()> task) override;
    void spawn_blocking(std::function<void()> task) override;
    void run_on_main(std::function<void()> task) override;

  private:
    ThreadPool m_async;
    ThreadPool m_blocking;
};

} // namespace vt

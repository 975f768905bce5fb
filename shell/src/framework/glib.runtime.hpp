#pragma once

#include "common/ipc.hpp"
#include "framework/thread_pool.hpp"

namespace vt {

// Main-thread work goes through the default GLib main context, in the order
// it was posted.
class GlibRuntime final : public Runtime {
  public:
    GlibRuntime();
    ~GlibRuntime() override;
    void spawn(std::function<void()> task) override;
    void spawn_blocking(std::function<void()> task) override;
    void run_on_main(std::function<void()> task) override;

    // Main thread only. Waits until neither pool has work, running the main
    // thread's queued work meanwhile (a task may be waiting for it), then
    // closes the async pool before the blocking pool: an async task may hand
    // work to the blocking pool, which must still take it. Work spawned after
    // that is dropped and its reply rejects.
    void shut_down() override;

  private:
    void close_pools();

    // Declared so that, should the destructor be what closes them, the
    // async pool goes first as well.
    ThreadPool m_blocking;
    ThreadPool m_async;
};

} // namespace vt

#include "framework/glib.runtime.hpp"

#include <algorithm>
#include <chrono>
#include <glib.h>
#include <memory>
#include <thread>

namespace vt {

namespace {

// File and dialog work waits on the disk or the user, so the blocking pool is
// wider than the CPU count.
constexpr std::size_t blocking_threads = 16;

std::size_t async_threads() {
    return std::max(2u, std::thread::hardware_concurrency());
}

} // namespace

GlibRuntime::GlibRuntime() : m_blocking(blocking_threads), m_async(async_threads()) {}

GlibRuntime::~GlibRuntime() {
    close_pools();
}

void GlibRuntime::shut_down() {
    while (!m_async.idle() || !m_blocking.idle()) {
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close_pools();
}

void GlibRuntime::close_pools() {
    m_async.close();
    m_blocking.close();
}

void GlibRuntime::spawn(std::function<void()> task) {
    m_async.post(std::move(task));
}

void GlibRuntime::spawn_blocking(std::function<void()> task) {
    m_blocking.post(std::move(task));
}

void GlibRuntime::run_on_main(std::function<void()> task) {
    using Task = std::function<void()>;
    auto boxed = std::make_unique<Task>(std::move(task));
    // Sources of one priority run in the order they were added, which keeps
    // replies and events in order.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Task*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed.release(), [](gpointer data) { std::unique_ptr<Task>(static_cast<Task*>(data)); });
}

} // namespace vt

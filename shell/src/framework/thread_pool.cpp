#include "framework/thread_pool.hpp"

#include <system_error>

namespace vt {

ThreadPool::ThreadPool(std::size_t threads) : m_size(threads) {
    m_threads.reserve(threads);
}

ThreadPool::~ThreadPool() {
    close();
}

bool ThreadPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed) {
            m_tasks.push_back(std::move(task));
            if (start_worker_if_needed()) {
                m_ready.notify_one();
                return true;
            }
            task = std::move(m_tasks.back());
            m_tasks.pop_back();
        }
    }
    // Dropped outside the lock: its destructor may post elsewhere.
    task = nullptr;
    return false;
}

// Workers start as work arrives, up to the pool's size: a thread takes up to
// half a millisecond to create, and most of a pool's workers have nothing to
// do while the application starts.
bool ThreadPool::start_worker_if_needed() {
    if (m_tasks.size() <= m_waiting || m_threads.size() == m_size || m_stopping)
        return true;
    try {
        m_threads.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // The queued task waits for a worker there is, if any.
        return !m_threads.empty();
    }
    return true;
}

bool ThreadPool::idle() {
    std::lock_guard lock(m_mutex);
    return m_tasks.empty() && m_running == 0;
}

void ThreadPool::close() {
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_stopping = true;
    }
    m_ready.notify_all();
    for (auto& thread : m_threads)
        thread.join();
    m_threads.clear();
    std::deque<std::function<void()>> late;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        late.swap(m_tasks); // posted from outside while the last worker ended
    }
}

void ThreadPool::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            ++m_waiting;
            m_ready.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            --m_waiting;
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
            ++m_running;
        }
        // A task that throws drops whatever reply it held, and a dropped
        // reply rejects; the worker itself must survive.
        try {
            task();
        } catch (...) {
        }
        task = nullptr;
        std::lock_guard lock(m_mutex);
        --m_running;
    }
}

} // namespace vt

#include "framework/thread_pool.hpp"

namespace vt {

ThreadPool::ThreadPool(std::size_t threads) {
    m_threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
    close();
}

bool ThreadPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed) {
            m_tasks.push_back(std::move(task));
            m_ready.notify_one();
            return true;
        }
    }
    // Dropped outside the lock: its destructor may post elsewhere.
    task = nullptr;
    return false;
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
            m_ready.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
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

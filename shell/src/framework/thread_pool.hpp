#pragma once

// A fixed set of worker threads draining one queue. Closing stops it from
// accepting work, finishes what is queued (work those tasks post to the same
// pool included) and joins; work posted after that is dropped.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vt {

class ThreadPool {
  public:
    explicit ThreadPool(std::size_t threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // false when the pool is closed: the task is destroyed without running,
    // so a reply it holds rejects.
    bool post(std::function<void()> task);

    // Nothing queued and nothing running.
    bool idle();

    // Finishes the queue, joins the workers and refuses later work. Never
    // from one of the pool's own tasks.
    void close();

  private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_tasks;
    std::size_t m_running = 0;
    bool m_stopping = false; // the workers finish the queue and end
    bool m_closed = false;   // the workers have ended: posts are dropped
    std::vector<std::thread> m_threads;
};

} // namespace vt

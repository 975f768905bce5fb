#pragma once

// Up to a fixed number of worker threads draining one queue, each started
// when there is work no waiting worker can take. Closing stops it from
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

    // false when the pool is closed, or has no worker and cannot start one:
    // the task is destroyed without running, so a reply it holds rejects.
    bool post(std::function<void()> task);

    // Nothing queued and nothing running.
    bool idle();

    // Finishes the queue, joins the workers and refuses later work. Never
    // from one of the pool's own tasks.
    void close();

  private:
    void work();
    // Under the lock, with a task just queued: false when there is no worker
    // to run it.
    bool start_worker_if_needed();

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_tasks;
    const std::size_t m_size;
    std::size_t m_waiting = 0; // workers waiting for a task
    std::size_t m_running = 0;
    bool m_stopping = false; // the workers finish the queue and end
    bool m_closed = false;   // the workers have ended: posts are dropped
    std::vector<std::thread> m_threads;
};

} // namespace vt

#include "framework/plugins/sql/serial_worker.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace vt {

struct SerialWorker::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;

    void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !tasks.empty(); });
                if (tasks.empty())
                    return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            // A task that throws must not end the process; whatever it was
            // to answer is dropped with it and answers as a failure.
            try {
                task();
            } catch (...) {
            }
        }
    }
};

SerialWorker::SerialWorker() : m_queue(std::make_shared<Queue>()) {
    // The thread shares the queue so that it stays valid if the worker is
    // destroyed from one of its own tasks (the thread is detached then).
    m_thread = std::thread([queue = m_queue] { queue->run(); });
}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->stopping = true;
    }
    m_queue->wake.notify_one();
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void SerialWorker::post(std::function<void()> task) {
    // Once queued, the task may run and destroy this worker before post()
    // returns; only the shared queue may be touched after the push.
    const auto queue = m_queue;
    {
        std::lock_guard lock(queue->mutex);
        queue->tasks.push_back(std::move(task));
    }
    queue->wake.notify_one();
}

} // namespace vt

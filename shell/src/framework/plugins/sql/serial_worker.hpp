#pragma once

// One thread running tasks in submission order. Destruction lets queued tasks
// finish first.

#include <functional>
#include <memory>
#include <thread>

namespace vt {

class SerialWorker {
  public:
    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> task);

  private:
    struct Queue;
    std::shared_ptr<Queue> m_queue;
    std::thread m_thread;
};

} // namespace vt

#pragma once

// The EventSink handed to plug-ins. Usable from any thread and before the
// window exists; events reach the page in the order they were emitted, and
// are dropped while no page is attached.

#include "common/ipc.hpp"

#include <functional>
#include <memory>
#include <string>

namespace vt {

class PageEventSink final : public EventSink, public std::enable_shared_from_this<PageEventSink> {
  public:
    using Deliver = std::function<void(const std::string& event, const std::string& payload_json)>;

    explicit PageEventSink(std::shared_ptr<Runtime> runtime) : m_runtime(std::move(runtime)) {}

    void emit(const std::string& event, const Json& payload) override;

    // Main thread only; an empty function detaches the page.
    void attach(Deliver deliver) { m_deliver = std::move(deliver); }

  private:
    std::shared_ptr<Runtime> m_runtime;
    Deliver m_deliver; // touched on the main thread only
};

} // namespace vt

#pragma once

// Which page handlers listen to which shell event. Main thread only; cleared
// whenever the page reloads, since handler ids belong to one document.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vt {

class EventRegistry {
  public:
    void listen(const std::string& event, std::int64_t handler);
    void unlisten(const std::string& event, std::int64_t handler);
    // In the order they were registered.
    const std::vector<std::int64_t>& handlers(const std::string& event) const;
    void clear() { m_handlers.clear(); }

  private:
    std::map<std::string, std::vector<std::int64_t>> m_handlers;
};

// The script that hands one event to the page's handlers.
std::string event_delivery_script(const std::string& event, const std::string& payload_json,
                                  const std::vector<std::int64_t>& handlers);

} // namespace vt

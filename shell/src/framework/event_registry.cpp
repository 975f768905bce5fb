/*
 * Keeps the handler ids for each event name and builds the script that passes an event, with those
 * ids, to the page's bridge.
 */
#include "framework/event_registry.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace vt {

// Registering the same id twice keeps one entry, so its callback runs once per event.
void EventRegistry::listen(const std::string& event, std::int64_t handler) {
    auto& handlers = m_handlers[event];
    if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        handlers.push_back(handler);
}

void EventRegistry::unlisten(const std::string& event, std::int64_t handler) {
    auto found = m_handlers.find(event);
    if (found == m_handlers.end())
        return;
    std::erase(found->second, handler);
    if (found->second.empty())
        m_handlers.erase(found);
}

// The reference points into the map; unlisten() or clear() can end its life.
const std::vector<std::int64_t>& EventRegistry::handlers(const std::string& event) const {
    static const std::vector<std::int64_t> none;
    auto found = m_handlers.find(event);
    return found == m_handlers.end() ? none : found->second;
}

// Ids {1,3}, event "tick" and payload {} give __emit([1,3],"tick",{}). The payload goes in
// unescaped, so it must already be JSON.
std::string event_delivery_script(const std::string& event, const std::string& payload_json,
                                  const std::vector<std::int64_t>& handlers) {
    return "window.__VANTREL_IPC__.__emit(" + nlohmann::json(handlers).dump() + "," +
           nlohmann::json(event).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "," +
           payload_json + ");";
}

} // namespace vt

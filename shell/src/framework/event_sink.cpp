/*
 * Serialises each event on the calling thread, then delivers it on the main thread if a page is
 * attached by then.
 */
#include "framework/event_sink.hpp"

namespace vt {

void PageEventSink::emit(const std::string& event, const Json& payload) {
    auto payload_json = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    m_runtime->run_on_main([self = shared_from_this(), event, payload_json = std::move(payload_json)]() {
        if (self->m_deliver)
            self->m_deliver(event, payload_json);
    });
}

} // namespace vt

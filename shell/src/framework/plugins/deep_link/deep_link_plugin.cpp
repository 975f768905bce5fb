/*
 * Connects the deep-link listener to the page: invoke() reports the launch URLs, while later ones
 * go out as events.
 */
#include "framework/plugins/deep_link/deep_link_plugin.hpp"

namespace vt {

Result<void> DeepLinkPlugin::initialize() {
    // The callback runs on the listener's own thread and holds its own shared_ptr to the sink, so
    // it needs nothing from this object.
    auto listener = deep_link::DeepLinkListener::start(
        m_options.socket, m_options.scheme, [events = m_options.events](std::vector<std::string> urls) {
            events->emit(std::string(DEEP_LINK_EVENT), Json(std::move(urls)));
        });
    if (listener)
        m_listener = std::move(*listener);
    return {};
}

void DeepLinkPlugin::invoke(const std::string& command, IpcCall, IpcReply reply) {
    if (command != "get_current")
        return reply(fail("Command plugin:deep-link|" + command + " not found"));
    reply(m_options.launch_urls.empty() ? Json(nullptr) : Json(m_options.launch_urls));
}

} // namespace vt

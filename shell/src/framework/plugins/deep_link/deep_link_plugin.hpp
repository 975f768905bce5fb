#pragma once

// The "deep-link" plug-in: get_current answers the "vantrel:" URLs this
// process was started with (null when none); URLs that later launches hand
// over arrive as the event "deep-link://new-url" with the list of URLs.

#include "common/ipc.hpp"
#include "framework/plugins/deep_link/deep_link_socket.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vt {

inline constexpr std::string_view DEEP_LINK_EVENT = "deep-link://new-url";

struct DeepLinkPluginOptions {
    std::string scheme;                   // "vantrel"
    std::vector<std::string> launch_urls; // already filtered to the scheme
    std::filesystem::path socket;
    std::shared_ptr<EventSink> events;
};

class DeepLinkPlugin final : public Plugin {
  public:
    explicit DeepLinkPlugin(DeepLinkPluginOptions options) : m_options(std::move(options)) {}

    std::string name() const override { return "deep-link"; }
    // Starts listening for later launches, or waiting to take over from the
    // copy that listens. A copy that cannot do either still runs: later
    // launches then start copies of their own.
    Result<void> initialize() override;
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;

  private:
    DeepLinkPluginOptions m_options;
    std::unique_ptr<deep_link::DeepLinkListener> m_listener;
};

} // namespace vt

#pragma once

// The "updater" plug-in.
//
//   check {timeout?: ms}  -> null, or {rid, currentVersion, version, date, body}
//   download {rid, timeout?: ms}
//       -> null once the release's bytes are held in memory; meanwhile the
//          event "vantrel:updater-download:<rid>" carries {event: "Started",
//          data: {contentLength}}, {event: "Progress", data: {chunkLength}}
//          and {event: "Finished"}
//   install {rid}  -> null; the bytes are checked against the build's key
//                     and the signature's trusted comment against the offer
//                     first, and nothing is touched when a check fails
//   download_and_install {rid, timeout?: ms}
//
// The offered update is released with "plugin:resources|close" {rid}.

#include "common/ipc.hpp"
#include "framework/plugins/http/http_client.hpp"
#include "framework/plugins/support/resource_table.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vt {

inline constexpr std::string_view UPDATE_DOWNLOAD_EVENT_PREFIX = "vantrel:updater-download:";

struct UpdaterPluginOptions {
    std::shared_ptr<Runtime> runtime;
    std::shared_ptr<ResourceTable> resources;
    std::shared_ptr<EventSink> events;
    std::string current_version;
    std::vector<std::string> endpoints; // manifest URLs, tried in order
    std::string public_key;             // Base64 of the minisign public-key text
    std::string platform;               // e.g. "linux-x86_64"
    std::filesystem::path program;      // what an update replaces
    std::uint64_t max_download_bytes = std::uint64_t{512} << 20;
    bool https_only = false; // release builds
};

class UpdaterPlugin final : public Plugin {
  public:
    explicit UpdaterPlugin(UpdaterPluginOptions options) : m_options(std::move(options)) {}
    ~UpdaterPlugin() override { stop(); }

    std::string name() const override { return "updater"; }
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;
    // A check or download still running ends, so the process can.
    void stop() override { m_closing->cancel(); }

  private:
    UpdaterPluginOptions m_options;
    std::shared_ptr<http::CancelToken> m_closing = std::make_shared<http::CancelToken>();
};

} // namespace vt

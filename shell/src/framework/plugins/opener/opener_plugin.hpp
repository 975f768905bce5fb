#pragma once

// The "opener" plug-in: open_url {url} hands http, https, mailto and tel
// URLs that the capability's opener scope allows to the system; file URLs,
// local paths and every other scheme are refused. reveal_item_in_dir {path}
// or {paths} shows existing items in the file manager.

#include "common/ipc.hpp"
#include "platform/opener.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vt {

using OpenerUrlCheck = std::function<bool(std::string_view url)>;

class OpenerPlugin final : public Plugin {
  public:
    OpenerPlugin(std::unique_ptr<OpenerBackend> backend, OpenerUrlCheck allowed)
        : m_backend(std::move(backend)), m_allowed(std::move(allowed)) {}

    std::string name() const override { return "opener"; }
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;

    // Sends qualifying link clicks (target "_blank", or Control or Shift
    // held) to open_url instead of navigating the web view.
    static std::string_view startup_script();

  private:
    std::unique_ptr<OpenerBackend> m_backend;
    OpenerUrlCheck m_allowed;
};

// Only these schemes leave the application, whatever a scope says.
bool opener_scheme_allowed(std::string_view url);

// A mailto: URL with only its to, cc, bcc, subject and body fields (names
// compared without case); any other URL unchanged.
std::string mailto_without_extra_fields(std::string_view url);

} // namespace vt

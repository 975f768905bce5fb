#pragma once

// The "app" plug-in: the application's identity for the page.
//   version, name, identifier, framework_version -> strings
//   bundle_type -> null (not a packaged bundle here)
//   supports_multiple_windows -> true
//   register_listener, remove_listener -> null (no application-level events
//   exist on this desktop)

#include "common/ipc.hpp"

#include <string>

namespace vt {

struct AppIdentity {
    std::string name;
    std::string version;
    std::string identifier;
};

class AppPlugin final : public Plugin {
  public:
    explicit AppPlugin(AppIdentity identity) : m_identity(std::move(identity)) {}
    std::string name() const override { return "app"; }
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;

  private:
    AppIdentity m_identity;
};

} // namespace vt

#pragma once

// The "resources" plug-in: close {rid} frees an object the page holds by id
// (an offered update, a response body).

#include "common/ipc.hpp"
#include "framework/plugins/support/resource_table.hpp"

#include <memory>

namespace vt {

class ResourcesPlugin final : public Plugin {
  public:
    explicit ResourcesPlugin(std::shared_ptr<ResourceTable> resources) : m_resources(std::move(resources)) {}
    std::string name() const override { return "resources"; }
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;

  private:
    std::shared_ptr<ResourceTable> m_resources;
};

} // namespace vt

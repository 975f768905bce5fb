#pragma once

// A command group that exists on the product's own platform but has nothing
// to stand for here (the tray, the page-built menus and images): every
// command answers "unsupported_on_this_platform" instead of "not found", so
// the page can tell a missing platform feature from a wrong name.

#include "common/ipc.hpp"

#include <string>

namespace vt {

inline constexpr std::string_view UNSUPPORTED_ON_THIS_PLATFORM = "unsupported_on_this_platform";

class UnsupportedPlugin final : public Plugin {
  public:
    explicit UnsupportedPlugin(std::string name) : m_name(std::move(name)) {}
    std::string name() const override { return m_name; }
    void invoke(const std::string&, IpcCall, IpcReply reply) override {
        reply(fail(std::string(UNSUPPORTED_ON_THIS_PLATFORM)));
    }

  private:
    std::string m_name;
};

} // namespace vt

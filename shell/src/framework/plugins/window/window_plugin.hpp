#pragma once

// The "window" and "webview" groups: what the page may read of its window
// and web view (sizes, positions, state, title, theme, monitors) and the few
// actions the capability grants (toggling maximise, the developer tools of
// development builds). Each command takes an optional `label`; without it,
// the calling window. Commands of mobile platforms answer
// "unsupported_on_this_platform".

#include "common/ipc.hpp"
#include "framework/window.hpp"

#include <functional>
#include <string_view>

namespace vt {

// The application's windows by label; null for a label it does not have.
struct WindowDirectory {
    std::function<Window*(std::string_view label)> find;
    std::vector<std::string> labels;
};

class WindowPlugin final : public Plugin {
  public:
    explicit WindowPlugin(WindowDirectory windows) : m_windows(std::move(windows)) {}
    std::string name() const override { return "window"; }
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;

  private:
    WindowDirectory m_windows;
};

class WebviewPlugin final : public Plugin {
  public:
    explicit WebviewPlugin(WindowDirectory windows) : m_windows(std::move(windows)) {}
    std::string name() const override { return "webview"; }
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;

  private:
    WindowDirectory m_windows;
};

} // namespace vt

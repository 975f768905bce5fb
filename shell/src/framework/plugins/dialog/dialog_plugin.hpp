#pragma once

// The "dialog" plug-in.
//
//   message {message, title?, kind?: "info"|"warning"|"error", buttons?: "Ok"|"OkCancel"|"YesNo"}
//       -> the pressed button: "Ok", "Cancel", "Yes" or "No"
//   save {title?, defaultPath?, filters?: [{name, extensions}]} -> path or null
//   open {title?, defaultPath?, filters?, directory?, multiple?}
//       -> null when cancelled; a list of paths with multiple, else one path

#include "common/ipc.hpp"
#include "platform/dialogs.hpp"

#include <memory>

namespace vt {

class DialogPlugin final : public Plugin {
  public:
    explicit DialogPlugin(std::shared_ptr<DialogBackend> backend) : m_backend(std::move(backend)) {}

    std::string name() const override { return "dialog"; }
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;

    // Replaces window.alert with a message dialog that does not block the
    // page: the call returns at once and the dialog stays up on its own.
    static std::string_view startup_script();

  private:
    std::shared_ptr<DialogBackend> m_backend;
};

} // namespace vt

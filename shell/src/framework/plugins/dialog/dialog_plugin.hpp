#pragma once

// The "dialog" plug-in.
//
//   message {message, title?, kind?: "info"|"warning"|"error", buttons?: "Ok"|"OkCancel"|"YesNo"}
//       -> the pressed button: "Ok", "Cancel", "Yes" or "No"
//   save {title?, defaultPath?, filters?: [{name, extensions}]} -> path or null
//   open {title?, defaultPath?, filters?, directory?, multiple?}
//       -> null when cancelled; a list of paths with multiple, else one path

#include "common/ipc.hpp"
#include "framework/plugins/dialog/save_path_record.hpp"
#include "platform/dialogs.hpp"

#include <functional>
#include <memory>

namespace vt {

struct DialogPluginOptions {
    std::shared_ptr<DialogBackend> backend;
    // Every save answer is recorded under the calling window.
    std::shared_ptr<SavePathRecord> saved_paths = std::make_shared<SavePathRecord>();
    // The confirmation asked before a save replaces a file whose name gained
    // the filter's extension after the dialog closed.
    std::function<std::string(const std::string& file_name)> replace_question;
};

class DialogPlugin final : public Plugin {
  public:
    explicit DialogPlugin(DialogPluginOptions options) : m_options(std::move(options)) {}

    std::string name() const override { return "dialog"; }
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;

    // Replaces window.alert with a message dialog that does not block the
    // page: the call returns at once and the dialog stays up on its own.
    static std::string_view startup_script();

  private:
    DialogPluginOptions m_options;
};

} // namespace vt

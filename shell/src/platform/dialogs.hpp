#pragma once

// Native dialogs behind one interface, so the dialog plug-in runs the same
// against GTK and against scripted answers in tests. Every call is made on
// the main thread and answers later on the main thread: the event loop keeps
// running while a dialog is up.

#include "platform/development_build.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vt {

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo };

struct MessageDialogRequest {
    std::string title;
    std::string message;
    MessageKind kind = MessageKind::Info;
    MessageButtons buttons = MessageButtons::Ok;
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // without the dot
};

struct SaveDialogRequest {
    std::string title;
    std::optional<std::string> default_path; // a file name, or a path with its folder
    std::vector<FileFilter> filters;
};

struct OpenDialogRequest {
    std::string title;
    std::optional<std::string> default_path; // the folder to start in
    std::vector<FileFilter> filters;
    bool directory = false;
    bool multiple = false;
};

class DialogBackend {
  public:
    virtual ~DialogBackend() = default;
    // The pressed button: "Ok", "Cancel", "Yes" or "No".
    virtual void message(const MessageDialogRequest& request, std::function<void(std::string)> done) = 0;
    // The chosen path, or nothing when cancelled. Overwriting is confirmed
    // in the dialog.
    virtual void save(const SaveDialogRequest& request,
                      std::function<void(std::optional<std::string>)> done) = 0;
    // The chosen paths; empty when cancelled.
    virtual void open(const OpenDialogRequest& request,
                      std::function<void(std::vector<std::string>)> done) = 0;
};

// The button a dialog answers when it is closed without a choice.
std::string dismissed_button(MessageButtons buttons);

// GTK dialogs; in development builds VANTREL_TEST_DIALOG_ANSWERS (a JSON
// array, one answer per dialog in order: a button name, a path or null, a
// list of paths or null) selects scripted answers instead.
std::unique_ptr<DialogBackend> make_dialog_backend(DevelopmentBuild development);

// Answers from a JSON array as above; once they run out, every dialog is
// dismissed.
std::unique_ptr<DialogBackend> make_scripted_dialog_backend(const std::string& answers_json);

} // namespace vt

#pragma once

// Asking for a save location. The native dialog confirms replacing the file
// the user picked; when the picked name lacks the only filter's extension it
// is appended here, and a file by that longer name is only replaced after a
// second confirmation. Main thread only, like the backend.

#include "platform/dialogs.hpp"

#include <functional>
#include <optional>
#include <string>

namespace vt {

// The one extension to append: set when the request has exactly one filter
// with exactly one extension.
std::optional<std::string> single_filter_extension(const SaveDialogRequest& request);

// The path with "." + extension appended unless it already ends with it
// (ASCII letters compared without case).
std::string with_extension(const std::string& path, const std::string& extension);

// question(file name) gives the confirmation text; declining it answers
// nothing, as a cancel does.
void ask_save_path(DialogBackend& dialogs, const SaveDialogRequest& request,
                   std::function<std::string(const std::string& file_name)> question,
                   std::function<void(std::optional<std::string>)> done);

} // namespace vt

/*
 * Asks for a save path and completes it with the extension of the request's only filter. The save
 * dialog answers first; if completing the path changed it and that name is taken, a yes/no message
 * follows, and done receives the path or nullopt. Both steps run in callbacks that use the backend
 * by reference, so it must still exist when the save dialog answers.
 */
#include "platform/save_dialog.hpp"

#include "common/text.hpp"

#include <sys/stat.h>

namespace vt {

std::optional<std::string> single_filter_extension(const SaveDialogRequest& request) {
    if (request.filters.size() != 1 || request.filters.front().extensions.size() != 1)
        return std::nullopt;
    const std::string& extension = request.filters.front().extensions.front();
    if (extension.empty())
        return std::nullopt;
    return extension;
}

std::string with_extension(const std::string& path, const std::string& extension) {
    const std::string suffix = "." + lower_ascii(extension);
    // With "md", "notes.MD" stays as it is and "notes.txt" becomes "notes.txt.md".
    if (path.size() >= suffix.size() && lower_ascii(path.substr(path.size() - suffix.size())) == suffix)
        return path;
    return path + "." + extension;
}

void ask_save_path(DialogBackend& dialogs, const SaveDialogRequest& request,
                   std::function<std::string(const std::string& file_name)> question,
                   std::function<void(std::optional<std::string>)> done) {
    dialogs.save(request, [&dialogs, extension = single_filter_extension(request), question = std::move(question),
                           done = std::move(done)](std::optional<std::string> chosen) mutable {
        if (!chosen || !extension)
            return done(std::move(chosen));
        std::string path = with_extension(*chosen, *extension);
        struct stat info {};
        // lstat does not follow links, so a symlink whose target is gone still counts as a taken
        // name.
        if (path == *chosen || ::lstat(path.c_str(), &info) != 0)
            return done(std::move(path));
        const std::string file_name = path.substr(path.find_last_of('/') + 1);
        MessageDialogRequest confirm{"", question(file_name), MessageKind::Warning, MessageButtons::YesNo};
        dialogs.message(confirm, [path = std::move(path), done = std::move(done)](std::string button) {
            done(button == "Yes" ? std::optional<std::string>(path) : std::nullopt);
        });
    });
}

} // namespace vt

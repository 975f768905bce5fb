/*
 * Turns a target path into a folder descriptor plus a bare file name and passes both to the
 * helpers of common/atomic_file.hpp. A whole save checks the path, opens the folder and writes in
 * one call; a caller that produces the bytes itself takes a temporary file first and calls
 * replace_file once it is filled. A folder that cannot be opened is reported with its strerror
 * text.
 */
#include "file_export/atomic_write.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>

namespace vt {
namespace {

namespace fs = std::filesystem;

Result<UniqueFd> open_folder(const fs::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(std::strerror(errno));
    return fd;
}

} // namespace

Result<ExportTempFile> create_export_temp_file(const std::string& target, FilePrivacy privacy) {
    const fs::path target_path(target);
    auto folder = open_folder(target_path.parent_path());
    if (!folder)
        return fail(folder.error());
    auto temp = create_temp_file_at(folder->get(), target_path.filename().string(), privacy);
    if (!temp)
        return fail(temp.error());
    return ExportTempFile{(target_path.parent_path() / temp->name).string(), std::move(temp->fd)};
}

Result<void> check_export_target(const std::string& path) {
    const fs::path target(path);
    if (!target.is_absolute())
        return fail("export_path_must_be_absolute");
    const fs::path folder = target.parent_path();
    std::error_code error;
    // The error_code overload does not throw, so a folder that cannot be examined is reported as
    // missing too.
    if (target == target.root_path() || folder.empty() || !fs::is_directory(folder, error))
        return fail("export_parent_directory_missing");
    const fs::path name = target.filename();
    // A trailing slash leaves an empty name: "/home/a/" has the parent "/home/a" and no file name.
    if (name.empty() || name == "." || name == "..")
        return fail("export_path_invalid");
    return {};
}

Result<void> save_export_path_with_privacy(const std::string& path, std::span<const std::uint8_t> bytes,
                                           FilePrivacy privacy) {
    if (bytes.size() > atomic_file_max_bytes)
        return fail("export_output_too_large");
    if (auto checked = check_export_target(path); !checked)
        return checked;
    const fs::path target(path);
    auto folder_fd = open_folder(target.parent_path());
    if (!folder_fd)
        return fail(folder_fd.error());
    return write_file_atomically_at(folder_fd->get(), target.filename().string(), bytes, privacy);
}

Result<void> replace_file(const std::string& temporary, const std::string& target) {
    const fs::path target_path(target);
    auto folder = open_folder(target_path.parent_path());
    if (!folder)
        return fail(folder.error());
    // Only the file name of the temporary path is used, so that file must lie in the target's
    // folder.
    return replace_file_at(folder->get(), fs::path(temporary).filename().string(),
                           target_path.filename().string());
}

} // namespace vt

#include "file_export/atomic_write.hpp"

#include "common/posix_io.hpp"

#include <cerrno>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view TEMP_MARKER = ".vantrel-export-";
constexpr std::string_view TEMP_SUFFIX = ".tmp";

// Backs up from `length` to the start of a UTF-8 character.
std::size_t utf8_boundary(std::string_view text, std::size_t length) {
    while (length > 0 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return length;
}

std::string system_error_text() {
    return std::strerror(errno);
}

void remove_quietly(const std::string& path) {
    (void)::unlink(path.c_str());
}

Result<void> sync_folder(const fs::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(system_error_text());
    // Some file systems cannot flush a folder; the rename is then as durable
    // as they make it.
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
        return fail(system_error_text());
    return {};
}

} // namespace

std::string export_temp_name(std::string_view target_name, pid_t pid, int attempt) {
    const std::string tail =
        std::string(TEMP_MARKER) + std::to_string(pid) + "-" + std::to_string(attempt) + std::string(TEMP_SUFFIX);
    const std::size_t room = NAME_MAX > tail.size() ? NAME_MAX - tail.size() : 0;
    const std::size_t kept =
        target_name.size() <= room ? target_name.size() : utf8_boundary(target_name, room);
    return std::string(target_name.substr(0, kept)) + tail;
}

Result<ExportTempFile> create_export_temp_file(const std::string& target, FilePrivacy privacy) {
    const fs::path target_path(target);
    const fs::path folder = target_path.parent_path();
    const std::string name = target_path.filename().string();
    const mode_t mode = privacy == FilePrivacy::Private ? 0600 : 0666;
    for (int attempt = 0; attempt < EXPORT_TEMP_ATTEMPTS; ++attempt) {
        const std::string path = (folder / export_temp_name(name, ::getpid(), attempt)).string();
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd.get() >= 0)
            return ExportTempFile{path, std::move(fd)};
        if (errno != EEXIST)
            return fail(system_error_text());
    }
    return fail("export_temp_path_busy");
}

Result<void> save_export_path_with_privacy(const std::string& path, std::span<const std::uint8_t> bytes,
                                           FilePrivacy privacy) {
    if (bytes.size() > MAX_EXPORT_BYTES)
        return fail("export_output_too_large");
    const fs::path target(path);
    if (!target.is_absolute())
        return fail("export_path_must_be_absolute");
    const fs::path folder = target.parent_path();
    std::error_code error;
    if (target == target.root_path() || folder.empty() || !fs::is_directory(folder, error))
        return fail("export_parent_directory_missing");
    const fs::path name = target.filename();
    if (name.empty() || name == "." || name == "..")
        return fail("export_path_invalid");

    auto temporary = create_export_temp_file(path, privacy);
    if (!temporary)
        return fail(temporary.error());
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!write_all(temporary->fd.get(), content) || ::fsync(temporary->fd.get()) != 0) {
        const std::string text = system_error_text();
        temporary->fd.close();
        remove_quietly(temporary->path);
        return fail(text);
    }
    if (temporary->fd.close() != 0) {
        const std::string text = system_error_text();
        remove_quietly(temporary->path);
        return fail(text);
    }
    return replace_file(temporary->path, path);
}

Result<void> replace_file(const std::string& temporary, const std::string& target) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const std::string text = system_error_text();
        remove_quietly(temporary);
        return fail(text);
    }
    return sync_folder(fs::path(target).parent_path());
}

} // namespace vt

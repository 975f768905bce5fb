#pragma once

// Writing a user's file so that a reader sees either the old content or the
// new one, never a part: a temporary file beside the target, created new,
// written, flushed to disk, then renamed over the target, and the folder
// flushed so the new name survives a crash. Everything is done relative to a
// held descriptor of the target's folder, so a folder swapped for a link
// after the caller checked it cannot redirect the write. A failure leaves the
// old target as it was and removes the temporary file.

#include "common/posix_io.hpp"
#include "common/result.hpp"
#include "common/unique_fd.hpp"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace vt {

inline constexpr std::size_t atomic_file_max_bytes = std::size_t{512} * 1024 * 1024;
inline constexpr int atomic_temp_attempts = 100;

// Shared files get mode 0666 less the umask; private ones exactly 0600.
enum class FilePrivacy { Shared, Private };

// A file name made of prefix + stem + suffix, the stem shortened (on a UTF-8
// character boundary) so that the whole name fits NAME_MAX bytes.
inline std::string fit_file_name(std::string_view prefix, std::string_view stem, std::string_view suffix) {
    const std::size_t room =
        NAME_MAX > prefix.size() + suffix.size() ? NAME_MAX - prefix.size() - suffix.size() : 0;
    if (stem.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem = stem.substr(0, cut);
    }
    return std::string(prefix) + std::string(stem) + std::string(suffix);
}

// TARGET.vantrel-export-PID-ATTEMPT.tmp; when that would be longer than a
// file name may be, the target's part is shortened and the process id and
// attempt stay whole.
inline std::string atomic_temp_name(std::string_view target_name, pid_t pid, int attempt) {
    return fit_file_name("", target_name,
                         ".vantrel-export-" + std::to_string(pid) + "-" + std::to_string(attempt) + ".tmp");
}

// A temporary file created new in a folder, open for writing.
struct TempFileAt {
    std::string name;
    UniqueFd fd;
};

// Creates the temporary file for `target_name` in the folder `dir_fd`,
// trying attempts 0 to 99; all taken: "export_temp_path_busy". Other
// failures give the system error's text.
inline Result<TempFileAt> create_temp_file_at(int dir_fd, std::string_view target_name, FilePrivacy privacy) {
    const mode_t mode = privacy == FilePrivacy::Private ? 0600 : 0666;
    for (int attempt = 0; attempt < atomic_temp_attempts; ++attempt) {
        std::string name = atomic_temp_name(target_name, ::getpid(), attempt);
        UniqueFd fd(
            ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.get() < 0) {
            if (errno == EEXIST)
                continue;
            return fail(std::strerror(errno));
        }
        // The umask may have taken bits a private file must have (and a file
        // created 0600 can have no others).
        if (privacy == FilePrivacy::Private && ::fchmod(fd.get(), 0600) != 0) {
            const std::string error = std::strerror(errno);
            ::unlinkat(dir_fd, name.c_str(), 0);
            return fail(error);
        }
        return TempFileAt{std::move(name), std::move(fd)};
    }
    return fail("export_temp_path_busy");
}

// Renames the temporary file over the target in one step, then flushes the
// folder so the new name survives a crash. A failed rename removes the
// temporary file.
inline Result<void> replace_file_at(int dir_fd, const std::string& temp_name,
                                    const std::string& target_name) {
    if (::renameat(dir_fd, temp_name.c_str(), dir_fd, target_name.c_str()) != 0) {
        const std::string error = std::strerror(errno);
        ::unlinkat(dir_fd, temp_name.c_str(), 0);
        return fail(error);
    }
    // Some file systems cannot flush a folder; the rename is then as durable
    // as they make it.
    if (::fsync(dir_fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return fail(std::strerror(errno));
    return {};
}

// Writes `bytes` to `name` inside the folder `dir_fd`. More than
// atomic_file_max_bytes: "export_output_too_large", before anything is
// created.
inline Result<void> write_file_atomically_at(int dir_fd, const std::string& name,
                                             std::span<const std::uint8_t> bytes, FilePrivacy privacy) {
    if (bytes.size() > atomic_file_max_bytes)
        return fail("export_output_too_large");
    auto temp = create_temp_file_at(dir_fd, name, privacy);
    if (!temp)
        return fail(temp.error());
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!write_all(temp->fd.get(), content) || ::fsync(temp->fd.get()) != 0 || temp->fd.close() != 0) {
        const std::string error = std::strerror(errno);
        ::unlinkat(dir_fd, temp->name.c_str(), 0);
        return fail(error);
    }
    return replace_file_at(dir_fd, temp->name, name);
}

} // namespace vt

#pragma once

// Writing a user's file so that a reader sees either the old content or the
// new one, never a part: a temporary file beside the target, created new,
// written, flushed to disk, then renamed over the target. Everything is done
// relative to a held descriptor of the target's folder, so a folder swapped
// for a link after the caller checked it cannot redirect the write.

#include "common/posix_io.hpp"
#include "common/result.hpp"
#include "common/unique_fd.hpp"

#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

inline constexpr std::size_t atomic_file_max_bytes = std::size_t{512} * 1024 * 1024;

enum class FilePrivacy { Shared, Private };

// A file name made of prefix + stem + suffix, the stem shortened (on a UTF-8
// character boundary) so that the whole name fits NAME_MAX bytes.
inline std::string fit_file_name(std::string_view prefix, std::string_view stem, std::string_view suffix) {
    const std::size_t room = NAME_MAX > prefix.size() + suffix.size() ? NAME_MAX - prefix.size() - suffix.size() : 0;
    if (stem.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem = stem.substr(0, cut);
    }
    return std::string(prefix) + std::string(stem) + std::string(suffix);
}

// Writes `bytes` to `name` inside the folder `dir_fd`. Shared files get mode
// 0666 less the umask; private ones exactly 0600. The temporary file is
// named after the target with ".vantrel-export-" + process id + "-" + n +
// ".tmp" (n from 0 to 99) and removed again when anything fails.
inline Result<void> write_file_atomically_at(int dir_fd, const std::string& name, std::span<const std::uint8_t> bytes,
                                             FilePrivacy privacy) {
    if (bytes.size() > atomic_file_max_bytes)
        return fail("export_output_too_large");
    const mode_t mode = privacy == FilePrivacy::Private ? 0600 : 0666;
    std::string temp;
    int fd = -1;
    for (int n = 0; n < 100 && fd < 0; ++n) {
        temp = fit_file_name("", name, ".vantrel-export-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp");
        fd = ::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return fail(errno_text("cannot create a temporary file for " + name));
    }
    if (fd < 0)
        return fail("cannot create a temporary file for " + name + ": every temporary name is taken");
    UniqueFd file(fd);
    const auto discard = [&](std::string message) -> Result<void> {
        ::unlinkat(dir_fd, temp.c_str(), 0);
        return fail(std::move(message));
    };
    // The umask may have taken bits a private file must have (and a file
    // created 0600 can have no others).
    if (privacy == FilePrivacy::Private && ::fchmod(file.get(), 0600) != 0)
        return discard(errno_text("cannot set the mode of " + name));
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!write_all(file.get(), view))
        return discard(errno_text("cannot write " + name));
    if (::fsync(file.get()) != 0)
        return discard(errno_text("cannot flush " + name));
    if (file.close() != 0)
        return discard(errno_text("cannot close " + name));
    if (::renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0)
        return discard(errno_text("cannot replace " + name));
    // The rename itself reaches the disk with the folder's entry.
    ::fsync(dir_fd);
    return {};
}

} // namespace vt

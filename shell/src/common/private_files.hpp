#pragma once

// Directories and files that hold the user's data (the offline database, the
// web view's storage, the file secret store) are the user's alone: 0700 and
// 0600 whatever the umask.

#include "common/posix_io.hpp"
#include "common/result.hpp"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace vt {

// Creates dir and any missing parent with mode 0700, and takes group and
// other access away from dir itself when it already exists.
inline Result<void> create_private_directories(const std::filesystem::path& dir) {
    std::filesystem::path built;
    for (const auto& part : dir) {
        built /= part;
        if (built == built.root_path())
            continue;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST)
            return fail(errno_text("cannot create " + built.string()));
    }
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0)
        return fail(errno_text("cannot create " + dir.string()));
    if (!S_ISDIR(info.st_mode))
        return fail("cannot create " + dir.string() + ": not a directory");
    if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return fail(errno_text("cannot make " + dir.string() + " private"));
    return {};
}

// Creates file empty with mode 0600 when missing, and takes group and other
// access away from it when it exists. Links are not followed.
inline Result<void> make_private_file(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(errno_text("cannot open " + file.string()));
    struct stat info {};
    Result<void> done;
    if (::fstat(fd, &info) != 0 || ((info.st_mode & 077) != 0 && ::fchmod(fd, info.st_mode & 0700) != 0))
        done = fail(errno_text("cannot make " + file.string() + " private"));
    ::close(fd);
    return done;
}

} // namespace vt

/*
 * Puts a set of files below a root folder in passes over the whole set, so that bad input is
 * refused before the disk changes. restore_config_files validates the paths, inspects the targets,
 * creates folders and sets modes, and last backs up and writes one file after another. Each pass
 * that touches the disk walks down again from the one open root descriptor, which is how links put
 * in place between the passes are noticed. A separate query tells which files would land on
 * high-risk places in the home directory and changes nothing.
 */
#include "config_restore/restore_files.hpp"

#include "common/atomic_file.hpp"
#include "common/posix_io.hpp"
#include "common/unique_fd.hpp"
#include "config_restore/home_mapping.hpp"
#include "config_restore/restore_paths.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace fs = std::filesystem;

namespace {

enum class CreateMissing { No, Yes };

std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i)
        path += (i ? "/" : "") + parts[i];
    return path;
}

// Opens the folder of `path` below the root, one component at a time and
// never through a link: a component that is a link, a file or anything but
// a real folder is "config_path_invalid". Missing folders are created one by
// one when asked.
Result<UniqueFd> open_parent(int root_fd, const std::vector<std::string>& parts, CreateMissing create) {
    // Opening "." gives a second descriptor for the root that `current` may close, while the
    // caller keeps its own.
    UniqueFd current(::openat(root_fd, ".", O_DIRECTORY | O_RDONLY | O_CLOEXEC));
    if (current.get() < 0)
        return fail(errno_text("cannot open the restore folder"));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const char* name = parts[i].c_str();
        int fd = ::openat(current.get(), name, O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && create == CreateMissing::Yes) {
            // EEXIST means that something took the name after the first open; the open that
            // follows decides whether it is a real folder. The umask narrows 0777.
            if (::mkdirat(current.get(), name, 0777) != 0 && errno != EEXIST)
                return fail(errno_text("cannot create " + joined(parts, i + 1)));
            fd = ::openat(current.get(), name, O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0) {
            // With these open flags a link or a plain file shows up as one of these two errors.
            if (errno == ELOOP || errno == ENOTDIR)
                return fail("config_path_invalid");
            return fail(errno_text("cannot open " + joined(parts, i + 1)));
        }
        current = UniqueFd(fd);
    }
    return current;
}

// Before anything is written: the folder chain holds only real folders (or
// ends in missing ones) and the target is not a folder.
Result<void> check_target(int root_fd, const std::vector<std::string>& parts) {
    UniqueFd current(::openat(root_fd, ".", O_DIRECTORY | O_RDONLY | O_CLOEXEC));
    if (current.get() < 0)
        return fail(errno_text("cannot open the restore folder"));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        struct stat info {};
        if (::fstatat(current.get(), parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return {};
            return fail(errno_text("cannot inspect " + joined(parts, i + 1)));
        }
        if (!S_ISDIR(info.st_mode))
            return fail("config_path_invalid");
        UniqueFd next(::openat(current.get(), parts[i].c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC));
        if (next.get() < 0)
            return fail(errno_text("cannot open " + joined(parts, i + 1)));
        current = std::move(next);
    }
    struct stat target {};
    // The flag 0 follows links, unlike the check above: a link to a folder is refused, while a
    // link to a file or to nothing passes, and back_up later moves the link itself aside.
    if (::fstatat(current.get(), parts.back().c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode))
        return fail("config_path_invalid");
    return {};
}

Result<std::uint64_t> now_nanoseconds() {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return fail(errno_text("cannot read the clock"));
    // A negative value would wrap to a huge number in the cast below. Two seconds and 5 ns give
    // 2000000005.
    if (now.tv_sec < 0)
        return fail("the system clock is set before 1970");
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// Moves an existing entry (a file, or a link itself, never what it points
// to) aside to a free backup name in the same folder.
Result<void> back_up(int parent_fd, const std::string& name, std::uint64_t nanoseconds) {
    struct stat info {};
    if (::fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return {};
        return fail(errno_text("cannot inspect " + name));
    }
    // RENAME_NOREPLACE makes the test for a free name and the move one step, so an older backup is
    // not overwritten even when another process acts at the same time. A taken name raises EEXIST,
    // and the next attempt adds "-1", then "-2".
    for (unsigned attempt = 0;; ++attempt) {
        const std::string backup = restore_backup_name(name, nanoseconds, attempt);
        if (::renameat2(parent_fd, name.c_str(), parent_fd, backup.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        if (errno != EEXIST)
            return fail(errno_text("cannot back up " + name));
    }
}

} // namespace

std::string restore_backup_name(const std::string& name, std::uint64_t nanoseconds, unsigned attempt) {
    std::string suffix = ".vantrel-backup-" + std::to_string(nanoseconds);
    if (attempt > 0)
        suffix += "-" + std::to_string(attempt);
    return fit_file_name(".", name.empty() ? "config" : name, suffix);
}

Result<std::size_t> restore_config_files(const fs::path& root, const std::vector<DesktopConfigRestoreFile>& files,
                                         const RestoreOptions& options) {
    if (files.empty())
        return fail("config_file_count_invalid");
    std::error_code error;
    // Links in the root's own path are resolved and accepted; the refusal of links starts below
    // it.
    const fs::path canonical_root = fs::canonical(root, error);
    if (error)
        return fail("config_home_unavailable");
    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file.path);
    if (auto valid = validate_destinations(paths, options.platform); !valid)
        return fail(valid.error());

    // Further access goes through this descriptor, so replacing the root's path afterwards does
    // not redirect the restore.
    UniqueFd root_fd(::open(canonical_root.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
    if (root_fd.get() < 0)
        return fail("config_home_unavailable");
    std::vector<std::vector<std::string>> targets;
    for (const auto& path : paths) {
        targets.push_back(segments(path));
        if (auto checked = check_target(root_fd.get(), targets.back()); !checked)
            return fail(checked.error());
    }
    if (options.after_check)
        options.after_check();

    // The folders for the whole set are made before the first file is moved, so one that cannot be
    // created stops the run with the old files still in place.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        auto parent = open_parent(root_fd.get(), targets[i], CreateMissing::Yes);
        if (!parent)
            return fail(parent.error());
        const std::string parent_path = joined(targets[i], targets[i].size() - 1);
        // For ".ssh/config" the parent is ".ssh", which is narrowed to its owner even when it
        // existed before. A file directly in the root has an empty parent, so the root's mode
        // stays as it is.
        if (!parent_path.empty() && restore_config_path_is_ssh(parent_path) && ::fchmod(parent->get(), 0700) != 0)
            return fail(errno_text("cannot set the mode of " + parent_path));
    }

    // Read once, so the backups of one run share their stamp.
    auto nanoseconds = now_nanoseconds();
    if (!nanoseconds)
        return fail(nanoseconds.error());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // The previous pass made these folders. Opening them again checks for links anew, and a
        // folder that has vanished since is an error instead of being recreated.
        auto parent = open_parent(root_fd.get(), targets[i], CreateMissing::No);
        if (!parent)
            return fail(parent.error());
        const std::string& name = targets[i].back();
        // The old entry is moved away first, so its content is already under the backup name when
        // the write starts.
        if (auto moved = back_up(parent->get(), name, *nanoseconds); !moved)
            return fail(moved.error());
        if (auto written = write_file_atomically_at(parent->get(), name, files[i].bytes, FilePrivacy::Private);
            !written)
            return fail(written.error());
    }
    return files.size();
}

std::vector<std::string> restore_config_high_risk_paths_under_home(const fs::path& root,
                                                                   const std::vector<DesktopConfigRestoreFile>& files,
                                                                   HomePlatform platform) {
    std::vector<std::string> risky;
    const char* home = std::getenv("HOME");
    if (!home)
        return risky;
    std::error_code error;
    const fs::path canonical_home = fs::canonical(home, error);
    if (error)
        return risky;
    const fs::path canonical_root = fs::canonical(root, error);
    if (error)
        return risky;
    const RiskLayout layout = HomeLocations::from_environment(home, platform).risk_layout();
    for (const auto& file : files) {
        // An absolute path would make operator/ drop the root; validate_path refuses it because
        // its first segment is empty.
        if (!validate_path(file.path))
            continue;
        const fs::path target = canonical_root / file.path;
        // The comparison goes by path component, so /home/ab is not taken as lying in /home/a.
        // With home /home/a, root /home and file "a/.zshrc", the part below home is ".zshrc"; that
        // part is judged, but the path reported is still "a/.zshrc".
        const auto [home_end, target_at] = std::ranges::mismatch(canonical_home, target);
        if (home_end != canonical_home.end() || target_at == target.end())
            continue;
        fs::path below;
        for (auto part = target_at; part != target.end(); ++part)
            below /= *part;
        if (restore_config_path_is_high_risk(below.generic_string(), layout))
            risky.push_back(file.path);
    }
    return risky;
}

} // namespace vt

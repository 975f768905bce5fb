#pragma once

// Writing restored configuration files below a root folder: nothing outside
// the root and nothing through a link, every replaced file moved aside to a
// backup first, every file written atomically and privately (0600).

#include "common/home_platform.hpp"
#include "common/result.hpp"
#include "config_restore/restore_file.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vt {

struct RestoreOptions {
    HomePlatform platform = current_home_platform();
    // Runs after every target was checked and before anything is created;
    // tests use it to change the file system in between.
    std::function<void()> after_check;
};

// The number of files written. The first failure ends the run; what was
// written before it stays, with its backups.
Result<std::size_t> restore_config_files(const std::filesystem::path& root,
                                         const std::vector<DesktopConfigRestoreFile>& files,
                                         const RestoreOptions& options = {});

// The paths (input order) that land inside the home directory at a
// high-risk place when restored below `root`; empty when HOME or the root
// cannot be resolved.
std::vector<std::string> restore_config_high_risk_paths_under_home(const std::filesystem::path& root,
                                                                   const std::vector<DesktopConfigRestoreFile>& files,
                                                                   HomePlatform platform = current_home_platform());

// "." + name + ".vantrel-backup-" + nanoseconds, then "-1", "-2"... for the
// n-th try; the name part is shortened to keep the whole within NAME_MAX.
std::string restore_backup_name(const std::string& name, std::uint64_t nanoseconds, unsigned attempt);

} // namespace vt

#pragma once

// Where files saved on another system go in this home directory: an editor's
// settings saved on Windows go to the editor's folder here, and so on.

#include "common/home_platform.hpp"
#include "common/result.hpp"
#include "config_restore/restore_file.hpp"
#include "config_restore/restore_paths.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct HomeLocations {
    std::filesystem::path home; // as read from HOME
    // The home-relative configuration folder ("XDG_CONFIG_HOME", default
    // ".config"), or "config_platform_location_unsupported".
    Result<std::string> config_dir = std::string(".config");
    HomePlatform platform = current_home_platform();

    // From HOME's value and the environment's XDG_CONFIG_HOME.
    static HomeLocations from_environment(std::filesystem::path home, HomePlatform platform = current_home_platform());

    // The home-relative folder where an application keeps its files:
    // "Library/Application Support/NAME" on macOS, the configuration folder
    // and NAME on Linux.
    Result<std::string> app_root(std::string_view name) const;

    RiskLayout risk_layout() const;
};

// A home-relative directory from an environment variable holding an
// absolute path below the home directory; the default when unset or empty.
Result<std::string> relative_environment_directory(const std::filesystem::path& home, const char* variable,
                                                   std::string_view default_directory);

// The path with its longest existing leading part resolved and the rest
// appended unchanged.
Result<std::filesystem::path> resolve_existing_prefix(const std::filesystem::path& path);

// The destination of one input path in the home directory.
Result<std::string> home_path(std::string_view path, const HomeLocations& locations);

// All destinations; the first failure wins.
Result<std::vector<std::string>> home_paths(const std::vector<std::string>& paths, const HomeLocations& locations);

struct RestorePlan {
    // Input order, each path replaced by its destination.
    std::vector<DesktopConfigRestoreFile> files;
    // For the confirmation: "source → ~/destination" where they differ, else
    // the path; sorted by bytes.
    std::vector<std::string> lines;
};

Result<RestorePlan> plan_config_home_restore(std::vector<DesktopConfigRestoreFile> files,
                                             const HomeLocations& locations);

} // namespace vt

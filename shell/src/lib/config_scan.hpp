#pragma once

// The configuration scan (well-known places under the home directory, files
// whose names mark them as configuration) and the pick of files chosen in
// the open dialog. Both read, neither writes.

#include "lib/config_collection.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace vt {

struct ConfigScanOptions {
    HomePlatform platform = current_home_platform();
    ConfigFileCollection::BeforeRead before_read; // tests only
};

// All or nothing: a failure discards what was collected.
Result<std::vector<DesktopConfigFile>> scan_config_files(const ConfigScanOptions& options = {});

// Walks `directory` into the collection; with `complete` set every regular
// file is taken.
Result<void> collect_config_directory(const std::filesystem::path& directory, const ConfigHome& home,
                                      ConfigFileCollection& collection, bool complete, HomePlatform platform);

struct RelativeConfigPath {
    std::string key;
    std::filesystem::path canonical;
};

Result<RelativeConfigPath> config_relative_path(const std::filesystem::path& picked);

// The files chosen in the open dialog, in key order; the first failure ends
// the pick.
Result<std::vector<DesktopConfigFile>> pick_config_files(const std::vector<std::string>& chosen);

} // namespace vt

#pragma once

// The agents' own files under the home directory: their root instruction
// files and everything inside the known agent directories. The same table
// keeps those directories out of the configuration scan.

#include "lib/config_collection.hpp"

#include <filesystem>
#include <vector>

namespace vt {

// All or nothing, sorted by path.
Result<std::vector<DesktopConfigFile>> scan_agent_workspace_files(HomePlatform platform = current_home_platform());

Result<void> collect_agent_workspace_directory(const std::filesystem::path& directory, const ConfigHome& home,
                                               ConfigFileCollection& collection, HomePlatform platform);

// True when the directory is, or lies inside, one of the agent directories
// (exact, case-sensitive comparison of its home-relative path).
bool is_agent_workspace_directory(const std::filesystem::path& directory, const std::filesystem::path& home);

} // namespace vt

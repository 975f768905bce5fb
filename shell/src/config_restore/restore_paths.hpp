#pragma once

// Rules for the relative paths of files to restore: validation, the folding
// key that compares paths the way a case-insensitive file system does, and
// the risk tests that decide the second confirmation.

#include "common/home_platform.hpp"
#include "common/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// "\" to "/", NFD, each code point lower-cased on its own (long s and the
// Latin ligatures folded), NFD again, empty segments dropped.
std::string restore_config_path_key(std::string_view path);

// Nothing, or "config_path_invalid".
Result<void> validate_path(std::string_view path);

// Every path valid; no two the same file and no path a folder of another.
// On macOS "the same" means the same folding key; on Linux, where case and
// Unicode form make different files, the same bytes.
Result<void> validate_destinations(const std::vector<std::string>& paths, HomePlatform platform);

bool restore_config_path_is_ssh(std::string_view path);

// What the risk tests know about the home directory's layout.
struct RiskLayout {
    HomePlatform platform;
    // The home-relative configuration folder ("XDG_CONFIG_HOME"), when known.
    std::optional<std::string> config_dir;
};

// Files that affect sign-in, keys or shell start-up, on the folding key.
bool restore_config_path_is_high_risk(std::string_view path, const RiskLayout& layout);

} // namespace vt

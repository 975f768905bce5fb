#pragma once

#include "common/result.hpp"

#include <filesystem>
#include <string_view>

namespace vt {

// "sqlite:NAME" -> NAME inside dir. NAME must be a plain file name: the page
// cannot reach a file outside the application's configuration directory.
Result<std::filesystem::path> resolve_database_url(std::string_view url, const std::filesystem::path& dir);

} // namespace vt

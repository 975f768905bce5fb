/*
 * Checks a database URL purely as text and joins its name to the directory; the disk is not
 * touched.
 */
#include "framework/plugins/sql/database_url.hpp"

#include <string>

namespace vt {

Result<std::filesystem::path> resolve_database_url(std::string_view url, const std::filesystem::path& dir) {
    constexpr std::string_view scheme = "sqlite:";
    if (!url.starts_with(scheme))
        return fail("unsupported database URL: " + std::string(url));
    const auto name = url.substr(scheme.size());
    // The ".." test matches anywhere, so "a..b" is refused as well as "..". A NUL would cut the
    // path short in C calls.
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find("..") != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return fail("invalid database name: " + std::string(url));
    return dir / std::string(name);
}

} // namespace vt

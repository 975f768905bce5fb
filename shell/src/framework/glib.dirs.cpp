/*
 * Works out the application's config and data directories: the user's GLib directory plus the
 * identifier. In a development build a non-empty environment variable replaces the whole path, and
 * no identifier is appended to it.
 */
#include "framework/dirs.hpp"

#include <cstdlib>
#include <glib.h>

namespace vt {

namespace {

std::filesystem::path redirected_or(const char* variable, const std::filesystem::path& fallback) {
#if VANTREL_DEVELOPMENT_BUILD
    if (const char* value = std::getenv(variable); value && *value)
        return value;
#else
    (void)variable;
#endif
    return fallback;
}

} // namespace

AppDirs app_dirs(const std::string& identifier) {
    return AppDirs{
        redirected_or("VANTREL_CONFIG_DIR", std::filesystem::path(g_get_user_config_dir()) / identifier),
        redirected_or("VANTREL_DATA_DIR", std::filesystem::path(g_get_user_data_dir()) / identifier),
    };
}

} // namespace vt

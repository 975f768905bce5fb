#pragma once

// The XDG counterparts of the platform's well-known directories, for the
// "path" group. The application's own ones follow its AppDirs.

#include "framework/dirs.hpp"
#include "framework/plugins/path/path_plugin.hpp"

namespace vt {

BaseDirectoryResolver xdg_base_directories(AppDirs app, std::string identifier);

} // namespace vt

#pragma once

// Where the application keeps its files: the XDG configuration and data
// directories under the application identifier. Development builds let the
// environment variables VANTREL_CONFIG_DIR and VANTREL_DATA_DIR redirect them
// so that tests never touch a real profile; release builds ignore them.

#include <filesystem>
#include <string>

namespace vt {

struct AppDirs {
    std::filesystem::path config; // e.g. ~/.config/app.vantrel.desktop
    std::filesystem::path data;   // e.g. ~/.local/share/app.vantrel.desktop
};

AppDirs app_dirs(const std::string& identifier);

} // namespace vt

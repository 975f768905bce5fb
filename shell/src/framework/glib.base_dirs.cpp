/*
 * Answers a BaseDirectory with a path, chiefly by asking GLib, which follows the XDG settings of
 * the user. xdg_base_directories returns a closure that owns its copies of the application's
 * directories and identifier, so it can be kept and called later. An empty optional means that no
 * such directory is known. Nothing here creates a directory or checks that the result exists.
 */
#include "framework/base_dirs.hpp"

#include <glib.h>

namespace vt {
namespace {

namespace fs = std::filesystem;

// Turns null and the empty string into nullopt, so a caller that appends a folder name never ends
// up with a relative path. The result holds its own copy of the characters and does not depend on
// GLib's memory.
std::optional<fs::path> from(const char* path) {
    if (path == nullptr || *path == '\0')
        return std::nullopt;
    return fs::path(path);
}

std::optional<fs::path> special(GUserDirectory directory) {
    return from(g_get_user_special_dir(directory));
}

// The kernel's link names the running binary whatever the working directory is: /opt/app/bin/shell
// gives /opt/app/bin. The error_code overload lets an unreadable link become nullopt instead of an
// exception.
std::optional<fs::path> program_directory() {
    std::error_code error;
    const auto program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::nullopt : std::optional(program.parent_path());
}

} // namespace

BaseDirectoryResolver xdg_base_directories(AppDirs app, std::string identifier) {
    return [app = std::move(app), identifier = std::move(identifier)](BaseDirectory directory)
               -> std::optional<fs::path> {
        const fs::path home = g_get_home_dir();
        switch (directory) {
        case BaseDirectory::Audio:
            return special(G_USER_DIRECTORY_MUSIC);
        case BaseDirectory::Cache:
            return from(g_get_user_cache_dir());
        case BaseDirectory::Config:
            return from(g_get_user_config_dir());
        case BaseDirectory::Data:
        case BaseDirectory::LocalData:
            return from(g_get_user_data_dir());
        case BaseDirectory::Document:
            return special(G_USER_DIRECTORY_DOCUMENTS);
        case BaseDirectory::Download:
            return special(G_USER_DIRECTORY_DOWNLOAD);
        case BaseDirectory::Picture:
            return special(G_USER_DIRECTORY_PICTURES);
        case BaseDirectory::Public:
            return special(G_USER_DIRECTORY_PUBLIC_SHARE);
        case BaseDirectory::Video:
            return special(G_USER_DIRECTORY_VIDEOS);
        case BaseDirectory::Resource:
            // The page and everything else it ships with are inside the
            // executable; the folder that holds it stands for the bundle.
            return program_directory();
        case BaseDirectory::Temp:
            return from(g_get_tmp_dir());
        case BaseDirectory::AppConfig:
            return app.config;
        case BaseDirectory::AppData:
        case BaseDirectory::AppLocalData:
            return app.data;
        case BaseDirectory::AppCache: {
            auto cache = from(g_get_user_cache_dir());
            return cache ? std::optional(*cache / identifier) : std::nullopt;
        }
        case BaseDirectory::AppLog:
            return app.data / "logs";
        case BaseDirectory::Desktop:
            return special(G_USER_DIRECTORY_DESKTOP);
        case BaseDirectory::Executable:
            // A relative value such as "bin" would change meaning with the working directory, so
            // it is passed over for ~/.local/bin.
            if (auto bin = from(g_getenv("XDG_BIN_HOME")); bin && bin->is_absolute())
                return bin;
            return home / ".local" / "bin";
        case BaseDirectory::Font: {
            auto data = from(g_get_user_data_dir());
            return data ? std::optional(*data / "fonts") : std::nullopt;
        }
        case BaseDirectory::Home:
            return home;
        case BaseDirectory::Runtime:
            return from(g_get_user_runtime_dir());
        case BaseDirectory::Template:
            return special(G_USER_DIRECTORY_TEMPLATES);
        }
        return std::nullopt;
    };
}

} // namespace vt

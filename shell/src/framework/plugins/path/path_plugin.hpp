#pragma once

// The "path" group: text operations on POSIX paths and the places of the
// platform's well-known directories (their XDG counterparts here). Nothing
// is read or written on disk.
//   basename {path, ext?} dirname {path} extname {path} is_absolute {path}
//   normalize {path} join {paths} resolve {paths}
//   resolve_directory {directory: BaseDirectory, path?}

#include "common/ipc.hpp"

#include <filesystem>
#include <functional>
#include <optional>

namespace vt {

// The numbers the page names directories by.
enum class BaseDirectory : int {
    Audio = 1,
    Cache,
    Config,
    Data,
    LocalData,
    Document,
    Download,
    Picture,
    Public,
    Video,
    Resource,
    Temp,
    AppConfig,
    AppData,
    AppLocalData,
    AppCache,
    AppLog,
    Desktop,
    Executable,
    Font,
    Home,
    Runtime,
    Template,
};

// Where a directory is on this machine; nothing when it has none.
using BaseDirectoryResolver = std::function<std::optional<std::filesystem::path>(BaseDirectory)>;

class PathPlugin final : public Plugin {
  public:
    explicit PathPlugin(BaseDirectoryResolver directories) : m_directories(std::move(directories)) {}
    std::string name() const override { return "path"; }
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;

  private:
    BaseDirectoryResolver m_directories;
};

} // namespace vt

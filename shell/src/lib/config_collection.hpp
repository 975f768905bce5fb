#pragma once

// The collection machinery shared by the configuration scan, the pick and
// the agent-workspace scan: home-relative keys, the size budget, the backup
// filter, and the name rules that decide what a walk looks at.

#include "common/home_platform.hpp"
#include "common/ipc.hpp"
#include "common/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vt {

// One collected file: its path relative to the home directory ("/"-separated)
// and its whole content.
struct DesktopConfigFile {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

// The JSON answer of the pick and scan commands: {path, bytes} records whose
// bytes are binary values, which the bridge carries as raw bytes.
Json config_files_json(std::vector<DesktopConfigFile> files);

// "HOME" as read (for relative paths) and with every link resolved (for
// containment tests).
struct ConfigHome {
    std::filesystem::path unresolved;
    std::filesystem::path canonical;
};

// Fails "config_home_unavailable" when HOME is unset or cannot be resolved.
Result<ConfigHome> read_config_home();

inline constexpr std::uint64_t config_files_budget = 134'217'728;

class ConfigFileCollection {
  public:
    // Called with the source path just before a file is opened; tests use it
    // to change the file system between a walk's check and the read.
    using BeforeRead = std::function<void(const std::filesystem::path&)>;

    explicit ConfigFileCollection(BeforeRead before_read = {}) : m_before_read(std::move(before_read)) {}

    // Reads the file at `source` under `key`; the first file under a key
    // wins. Only regular files are read, through a descriptor opened without
    // following a link and without blocking, so a FIFO put in a file's place
    // is refused instead of stalling the scan.
    Result<void> insert(const std::string& key, const std::filesystem::path& source);

    // The files in key order (byte order of the path).
    std::vector<DesktopConfigFile> take_files() &&;

  private:
    std::map<std::string, DesktopConfigFile> m_files;
    std::uint64_t m_total = 0;
    BeforeRead m_before_read;
};

// The path of `file` below `home` as "/"-joined ordinary name components
// (invalid UTF-8 replaced); empty when `file` is not below `home`.
std::string home_relative_key(const std::filesystem::path& file, const std::filesystem::path& home);

// True when `path` is `root` or lies inside it, compared component-wise.
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& root);

// The file name marks the file as configuration.
bool is_config_candidate(const std::filesystem::path& path);

// Directory names never descended into (dependency, build, cache, log and
// history trees), compared ignoring ASCII case.
bool is_excluded_config_directory(const std::filesystem::path& directory, HomePlatform platform);

// The directories all of whose files are taken (exactly these; the walk
// hands completeness down to their subfolders).
bool is_complete_config_directory(const std::filesystem::path& directory, const std::filesystem::path& home);

// Adds the file under its home-relative path unless it is a restore backup,
// resolves outside the home directory or cannot be read. Only the budget
// failure "config_files_too_large" is passed on.
Result<void> append_config_file(const std::filesystem::path& file, const ConfigHome& home,
                                ConfigFileCollection& collection);

// What a walk sees of a directory entry, by its own metadata (links are not
// followed; a link is reported with what it resolves to).
enum class EntryKind { Missing, Directory, File, LinkToFile, Other };

EntryKind entry_kind(const std::filesystem::path& path);

// Like lstat: Missing for ENOENT and ENOTDIR (a plain file where a folder of
// the path should be), an error text for any other failure.
Result<EntryKind> root_kind(const std::filesystem::path& path);

// The entries of a directory, in listing order; an error text when it cannot
// be listed.
Result<std::vector<std::filesystem::path>> list_directory(const std::filesystem::path& directory);

// Visits every entry of a directory with its kind; a directory that cannot be
// listed has none. The first failure ends the visit and is returned.
Result<void> for_each_entry(const std::filesystem::path& directory,
                            const std::function<Result<void>(const std::filesystem::path&, EntryKind)>& visit);

} // namespace vt

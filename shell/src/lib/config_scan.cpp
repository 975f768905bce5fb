/*
 * Gathers configuration files from below the home directory, by walking it or from paths the user
 * picked. A scan first takes matching files lying directly in the home, then descends into each
 * folder named by the root tables. A pick instead derives a home-relative key for each path and
 * pairs it with the canonical path to read. Both fill one ConfigFileCollection and hand out its
 * files only after the last step has succeeded.
 */
#include "lib/config_scan.hpp"

#include "common/text.hpp"
#include "lib/agent_workspace_scan.hpp"

#include <array>
#include <span>
#include <sys/stat.h>

namespace vt {

namespace fs = std::filesystem;

namespace {

// Counted in bytes of the finished key, separators included, not in characters: 512 is accepted,
// 513 refused.
constexpr std::size_t config_path_max_bytes = 512;

// The home's own folders, the same on every system.
constexpr std::array<std::string_view, 40> dot_roots = {
    ".ssh",      ".claude",   ".codex",   ".dsh",    ".pi",       ".opencode",    ".hermes",     ".config",
    ".openclaw", ".moltbot",  ".cursor",  ".windsurf", ".continue", ".vscode",    ".zed",        ".cline",
    ".roo",      ".gemini",   ".aider",   ".qwen",   ".amazonq",  ".codeium",     ".copilot",    ".mcp",
    ".aws",      ".azure",    ".vercel",  ".netlify", ".fly",     ".docker",      ".kube",       ".cargo",
    ".terraform.d", ".emacs.d", ".bundle", ".gradle", ".m2",      ".sdkman/etc",  ".pip",        ".oh-my-zsh",
};

// Application folders of macOS and Windows; on Linux the same applications
// keep their settings under ".config", which the dot roots already cover.
constexpr std::array<std::string_view, 20> application_roots = {
    "Library/Application Support/Code/User", "Library/Application Support/Code - Insiders/User",
    "Library/Application Support/Cursor/User", "Library/Application Support/Windsurf/User",
    "Library/Application Support/Claude",      "Library/Application Support/Codex",
    "Library/Application Support/Zed",         "Library/Application Support/ChatGPT",
    "Library/Application Support/pip",         "Library/Application Support/pypoetry",
    "AppData/Roaming/Code/User",               "AppData/Roaming/Code - Insiders/User",
    "AppData/Roaming/Cursor/User",             "AppData/Roaming/Windsurf/User",
    "AppData/Roaming/Claude",                  "AppData/Roaming/Codex",
    "AppData/Roaming/Zed",                     "AppData/Roaming/ChatGPT",
    "AppData/Roaming/pip",                     "AppData/Roaming/pypoetry",
};

// Matched only against the first folder below ".dsh"; the same name deeper down is not affected.
constexpr std::array<std::string_view, 7> dsh_data_folders = {"data",     "state",   "storage",    "uploads",
                                                              "sessions", "storages", "attachments"};

// The views point into the constant tables, so they stay valid after the return. MacOS gets both
// tables, 60 roots; any other platform gets the 40 dot roots.
std::vector<std::string_view> scan_roots(HomePlatform platform) {
    std::vector<std::string_view> roots(dot_roots.begin(), dot_roots.end());
    if (platform == HomePlatform::MacOS)
        roots.insert(roots.end(), application_roots.begin(), application_roots.end());
    return roots;
}

bool is_dsh_data_directory(const std::string& key) {
    if (!key.starts_with(".dsh/"))
        return false;
    const std::string_view rest = std::string_view(key).substr(5);
    // For ".dsh/state/a" the rest is "state/a" and the first part "state", which is in the list.
    // Without a further slash find() gives npos and substr takes the whole rest, so ".dsh/state"
    // itself matches too.
    const std::string_view first = rest.substr(0, rest.find('/'));
    return std::ranges::find(dsh_data_folders, first) != dsh_data_folders.end();
}

// A Chromium-engine profile folder (a browser, or an Electron editor's data
// folder) holds "Local State"; on Linux these sit under ".config" beside
// real configuration. Only an editor's "User" folder is settings.
bool is_browser_engine_directory(const fs::path& directory, const std::string& key, HomePlatform platform) {
    // The trailing slash keeps ".config" itself out of the test; only folders below it can count
    // as a profile.
    if (platform != HomePlatform::Linux || !key.starts_with(".config/"))
        return false;
    struct stat info {};
    // lstat looks at the entry and not through it, so a "Local State" that is a link counts even
    // when its target is gone.
    return ::lstat((directory / "Local State").c_str(), &info) == 0;
}

} // namespace

Result<void> collect_config_directory(const fs::path& directory, const ConfigHome& home,
                                      ConfigFileCollection& collection, bool complete, HomePlatform platform) {
    // The entry loop below tests subfolders for this before descending, but the starting folder
    // has passed no such loop and is tested here.
    if (is_agent_workspace_directory(directory, home.unresolved))
        return {};
    const std::string key = home_relative_key(directory, home.unresolved);
    if (is_dsh_data_directory(key))
        return {};
    if (is_browser_engine_directory(directory, key, platform)) {
        // The walk jumps over the profile folder and goes on in "User". Without such a directory
        // the whole folder contributes nothing, and that is no error.
        const fs::path user = directory / "User";
        if (entry_kind(user) != EntryKind::Directory)
            return {};
        return collect_config_directory(user, home, collection, complete, platform);
    }
    // Once true it stays true for everything below, as each recursive call passes it on. It is a
    // by-value parameter, so a complete folder does not affect its siblings.
    complete = complete || is_complete_config_directory(directory, home.unresolved);

    return for_each_entry(directory, [&](const fs::path& entry, EntryKind kind) -> Result<void> {
        if (kind == EntryKind::Directory) {
            if (is_agent_workspace_directory(entry, home.unresolved))
                return {};
            // An excluded folder is entered only if it counts as complete itself. The inherited
            // `complete` flag does not help it, so exclusions also hold inside a tree that is
            // otherwise taken whole.
            if (is_excluded_config_directory(entry, platform) && !is_complete_config_directory(entry, home.unresolved))
                return {};
            return collect_config_directory(entry, home, collection, complete, platform);
        }
        // `complete` lifts only the test of the name. Entries that are neither files nor links to
        // files are left out either way.
        if ((kind == EntryKind::File || kind == EntryKind::LinkToFile) && (complete || is_config_candidate(entry)))
            return append_config_file(entry, home, collection);
        return {};
    });
}

Result<std::vector<DesktopConfigFile>> scan_config_files(const ConfigScanOptions& options) {
    auto home = read_config_home();
    if (!home)
        return fail(home.error());
    ConfigFileCollection collection(options.before_read);

    auto entries = list_directory(home->unresolved);
    if (!entries)
        return fail(entries.error());
    // Only files directly in the home are considered here; its folders are not descended into,
    // except those the roots below name.
    for (const auto& entry : *entries) {
        const EntryKind kind = entry_kind(entry);
        if ((kind == EntryKind::File || kind == EntryKind::LinkToFile) && is_config_candidate(entry)) {
            if (auto appended = append_config_file(entry, *home, collection); !appended)
                return fail(appended.error());
        }
    }
    for (const auto root : scan_roots(options.platform)) {
        const fs::path directory = home->unresolved / root;
        auto kind = root_kind(directory);
        if (!kind)
            return fail(kind.error());
        // A root that is anything but a directory is passed over; only an error from root_kind
        // ends the scan.
        if (*kind != EntryKind::Directory)
            continue;
        // ".ssh" starts out complete, so its files are taken whatever they are called. The other
        // roots begin with the name test on, unless collect_config_directory finds the folder
        // complete.
        if (auto collected =
                collect_config_directory(directory, *home, collection, root == ".ssh", options.platform);
            !collected)
            return fail(collected.error());
    }
    return std::move(collection).take_files();
}

Result<RelativeConfigPath> config_relative_path(const fs::path& picked) {
    auto home = read_config_home();
    if (!home)
        return fail(home.error());
    std::error_code error;
    // Resolves every link and needs an existing file, so the checks below judge the real target
    // and not the spelling that was picked.
    fs::path canonical = fs::canonical(picked, error);
    if (error)
        return fail(picked.string() + ": " + error.message());
    struct stat info {};
    if (::stat(canonical.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail("config_path_invalid");
    // Tested on the resolved path, so a link inside the home that leads out of it is refused.
    if (!path_is_within(canonical, home->canonical))
        return fail("config_file_outside_home");

    // Ordinary names only: a picked path with ".." below the home directory
    // must not be keyed as if it were somewhere else.
    const auto relative_part = [](const fs::path& path, const fs::path& root) -> std::optional<fs::path> {
        if (!path_is_within(path, root))
            return std::nullopt;
        // Works on the text alone: "a/../b" keeps its "..", and a path equal to the root gives
        // ".". The loop below refuses both.
        return path.lexically_relative(root);
    };
    // The picked spelling comes first, so a link keeps its own name: ".zshrc" pointing to
    // "dots/zshrc" is keyed ".zshrc" but read from "dots/zshrc". The canonical pair is the
    // fallback when the home was reached by another spelling. If "/home/u" links to "/data/u", a
    // pick of "/data/u/.npmrc" still gets the key ".npmrc".
    auto relative = relative_part(picked, home->unresolved);
    if (!relative)
        relative = relative_part(canonical, home->canonical);
    if (!relative)
        return fail("config_file_outside_home");
    std::string key;
    for (const auto& part : *relative) {
        const std::string& name = part.native();
        if (name.empty() || name == "." || name == ".." || name == "/")
            return fail("config_path_invalid");
        if (!key.empty())
            key.push_back('/');
        // The key is made valid UTF-8 for JSON, which can change a name; the file is therefore
        // opened by the canonical path, which keeps the original bytes.
        key += utf8_lossy(name);
    }
    if (key.empty() || key.size() > config_path_max_bytes)
        return fail("config_path_invalid");
    return RelativeConfigPath{std::move(key), std::move(canonical)};
}

Result<std::vector<DesktopConfigFile>> pick_config_files(const std::vector<std::string>& chosen) {
    ConfigFileCollection collection;
    for (const auto& path : chosen) {
        auto relative = config_relative_path(path);
        if (!relative)
            return fail(relative.error());
        // The key comes from the name relative to the home, the content from the canonical path;
        // the two may name different places when a link was picked.
        if (auto inserted = collection.insert(relative->key, relative->canonical); !inserted)
            return fail(inserted.error());
    }
    return std::move(collection).take_files();
}

} // namespace vt

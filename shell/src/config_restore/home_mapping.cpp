/*
 * Translates home-relative paths saved on Windows, macOS or Linux into the places where this
 * system keeps the same applications' files, and refuses those that have no place here.
 * HomeLocations comes first, since it fixes the platform and configuration folder that the rules
 * use. plan_config_home_restore then sends each path through home_path, checks the whole set of
 * destinations for clashes and only then rewrites the files. Failures travel as text codes in
 * Result; an unusable configuration folder is stored in HomeLocations and matters only once a path
 * needs it.
 */
#include "config_restore/home_mapping.hpp"

#include "common/text.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vt {

namespace fs = std::filesystem;

namespace {

// home_path compares errors with this value to recognise an unusable configuration folder, so the
// code that reports that failure has to use the same constant.
constexpr std::string_view location_unsupported = "config_platform_location_unsupported";
constexpr std::string_view mac_app_support = "Library/Application Support";

// Where other systems keep application folders, tried in this order.
constexpr std::array<std::string_view, 3> bases = {"AppData/Roaming", "Library/Application Support", ".config"};
constexpr std::array<std::string_view, 4> editors = {"Code", "Code - Insiders", "Cursor", "Windsurf"};

// Windows paths are case-insensitive; a prefix that names AppData matches in
// any ASCII case.
bool app_name_matches(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    const std::string_view head = text.substr(0, prefix.size());
    // The prefix decides: "appdata/roaming/code/user/x" matches "AppData/Roaming/Code/User",
    // application name included, while ".Config/x" does not match ".config".
    return prefix.starts_with("AppData") ? lower_ascii(head) == lower_ascii(prefix) : head == prefix;
}

// The rest of `path` after `prefix` and "/", when `path` lies under it.
std::optional<std::string_view> under(std::string_view path, std::string_view prefix) {
    // At least one character must follow the slash, so "AppData/Roaming/Zed/" gives nothing, and
    // neither does "AppData/Roaming/Zedx/a". The result is a view into `path` and must not outlive
    // that text.
    if (!app_name_matches(path, prefix) || path.size() <= prefix.size() + 1 || path[prefix.size()] != '/')
        return std::nullopt;
    return path.substr(prefix.size() + 1);
}

bool is_exactly(std::string_view path, std::string_view expected) {
    return path.size() == expected.size() && app_name_matches(path, expected);
}

// The rest after base + "/" + app + "/" + folder, for the first base that
// matches.
std::optional<std::string_view> app_suffix(std::string_view path, std::string_view app_folder) {
    for (const auto base : bases) {
        if (auto rest = under(path, std::string(base) + "/" + std::string(app_folder)))
            return rest;
    }
    return std::nullopt;
}

std::string join(std::string_view a, std::string_view b) {
    return std::string(a) + "/" + std::string(b);
}

} // namespace

HomeLocations HomeLocations::from_environment(fs::path home, HomePlatform platform) {
    HomeLocations locations{home, relative_environment_directory(home, "XDG_CONFIG_HOME", ".config"), platform};
    return locations;
}

Result<std::string> HomeLocations::app_root(std::string_view name) const {
    if (platform == HomePlatform::MacOS)
        return join(mac_app_support, name);
    if (!config_dir)
        return fail(config_dir.error());
    return join(*config_dir, name);
}

RiskLayout HomeLocations::risk_layout() const {
    // The error of a failed config_dir is dropped here; the risk check then looks for session
    // folders under ".config" alone.
    return RiskLayout{platform, config_dir ? std::optional<std::string>(*config_dir) : std::nullopt};
}

// Cuts off one trailing component at a time until realpath succeeds, then puts the cut ones back
// in reverse. With only /home/a existing, /home/a/x/y sets aside y, then x, and gives the resolved
// /home/a followed by x/y.
Result<fs::path> resolve_existing_prefix(const fs::path& path) {
    fs::path existing = path;
    std::vector<fs::path> set_aside;
    for (;;) {
        char resolved[PATH_MAX];
        if (::realpath(existing.c_str(), resolved)) {
            fs::path result(resolved);
            for (auto it = set_aside.rbegin(); it != set_aside.rend(); ++it)
                result /= *it;
            return result;
        }
        // Only a component that does not exist allows another step; a permission error or a link
        // loop ends the search. The two path tests end it once nothing is left to cut.
        if (errno != ENOENT || !existing.has_relative_path() || existing.parent_path() == existing)
            return fail(std::string(location_unsupported));
        set_aside.push_back(existing.filename());
        existing = existing.parent_path();
    }
}

Result<std::string> relative_environment_directory(const fs::path& home, const char* variable,
                                                   std::string_view default_directory) {
    const char* value = std::getenv(variable);
    if (!value || !*value)
        return std::string(default_directory);
    const fs::path directory(value);
    if (!directory.is_absolute())
        return fail(std::string(location_unsupported));
    auto resolved_home = resolve_existing_prefix(home);
    auto resolved_directory = resolve_existing_prefix(directory);
    if (!resolved_home || !resolved_directory)
        return fail(std::string(location_unsupported));
    std::string home_text = resolved_home->string();
    std::string directory_text = resolved_directory->string();
    std::ranges::replace(home_text, '\\', '/');
    std::ranges::replace(directory_text, '\\', '/');
    // A home of "/" becomes empty here, so the prefix test below still compares with a single "/".
    while (home_text.ends_with('/'))
        home_text.pop_back();
    // The added slash keeps /home/ab from counting as below /home/a, and makes the home directory
    // itself fail too.
    if (!directory_text.starts_with(home_text + "/"))
        return fail(std::string(location_unsupported));
    std::string rest = directory_text.substr(home_text.size());
    rest.erase(0, rest.find_first_not_of('/'));
    // Components that do not exist yet were appended unresolved, so the rest can still hold a
    // ".."; validate_path refuses it.
    if (rest.empty() || !validate_path(rest))
        return fail(std::string(location_unsupported));
    return rest;
}

Result<std::string> home_path(std::string_view path, const HomeLocations& locations) {
    if (auto valid = validate_path(path); !valid)
        return fail(valid.error());

    // A destination under the application folder, or the path unchanged when
    // the folder is unknown but the path already names one of this system's
    // own places.
    const auto mapped_or_original = [&](const Result<std::string>& root, std::string_view rest) -> Result<std::string> {
        if (root)
            return join(*root, rest);
        const bool native = locations.platform == HomePlatform::MacOS
                                ? path.starts_with(std::string(mac_app_support) + "/") || path.starts_with(".config/zed/")
                                : path.starts_with(".config/");
        // On Linux with an unusable XDG_CONFIG_HOME, ".config/Code/User/a" stays as it is, while
        // "AppData/Roaming/Code/User/a" fails with the root's error.
        if (native && root.error() == location_unsupported)
            return std::string(path);
        return fail(root.error());
    };

    // These rules have to run before the refusals further down, so that an AppData path of a
    // listed application is adapted instead of refused. Rebuilding the tail with "User/" also
    // restores that folder's spelling when a Windows path came in another case.
    for (const auto editor : editors) {
        if (auto rest = app_suffix(path, std::string(editor) + "/User"))
            return mapped_or_original(locations.app_root(editor), "User/" + std::string(*rest));
    }
    for (const auto zed : {std::string_view("AppData/Roaming/Zed"), std::string_view(".config/zed")}) {
        if (auto rest = under(path, zed)) {
            // Zed's files go below the configuration folder on macOS too, so this rule bypasses
            // app_root.
            const Result<std::string> root =
                locations.config_dir ? Result<std::string>(join(*locations.config_dir, "zed"))
                                     : Result<std::string>(fail(locations.config_dir.error()));
            return mapped_or_original(root, *rest);
        }
    }
    if (auto rest = app_suffix(path, "pypoetry"))
        return mapped_or_original(locations.app_root("pypoetry"), *rest);
    for (const auto pip : {"AppData/Roaming/pip/pip.ini", "Library/Application Support/pip/pip.conf", ".config/pip/pip.conf"}) {
        if (is_exactly(path, pip))
            return mapped_or_original(locations.app_root("pip"), "pip.conf");
    }
    for (const auto claude : {"AppData/Roaming/Claude/claude_desktop_config.json",
                              "Library/Application Support/Claude/claude_desktop_config.json"}) {
        if (is_exactly(path, claude))
            return mapped_or_original(locations.app_root("Claude"), "claude_desktop_config.json");
    }
    if (app_name_matches(path, "AppData/"))
        return fail("config_platform_path_unsupported");
    // Linux has no such folder; an application's files there have no place
    // here unless a rule above adapted them.
    if (locations.platform == HomePlatform::Linux && path.starts_with(std::string(mac_app_support) + "/"))
        return fail("config_platform_path_unsupported");
    return std::string(path);
}

Result<std::vector<std::string>> home_paths(const std::vector<std::string>& paths, const HomeLocations& locations) {
    std::vector<std::string> destinations;
    destinations.reserve(paths.size());
    for (const auto& path : paths) {
        auto destination = home_path(path, locations);
        if (!destination)
            return fail(destination.error());
        destinations.push_back(std::move(destination).value());
    }
    return destinations;
}

Result<RestorePlan> plan_config_home_restore(std::vector<DesktopConfigRestoreFile> files,
                                             const HomeLocations& locations) {
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const auto& file : files)
        paths.push_back(file.path);
    auto destinations = home_paths(paths, locations);
    if (!destinations)
        return fail(destinations.error());
    // Different sources can meet at one destination: on Linux with the default folder,
    // "AppData/Roaming/Code/User/a" and ".config/Code/User/a" both become ".config/Code/User/a". A
    // duplicate found at this stage is reported under its own code.
    if (auto valid = validate_destinations(*destinations, locations.platform); !valid) {
        return fail(valid.error() == "config_path_duplicate" ? std::string("config_platform_path_conflict")
                                                             : valid.error());
    }
    RestorePlan plan;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string& destination = (*destinations)[i];
        // The line shows the source, so it has to be built before the path is overwritten.
        plan.lines.push_back(destination == files[i].path ? destination : files[i].path + " → ~/" + destination);
        files[i].path = std::move(destination);
    }
    // After sorting, the lines no longer match the files by index.
    std::ranges::sort(plan.lines);
    plan.files = std::move(files);
    return plan;
}

} // namespace vt

/*
 * Gathers the agents' own files from the home directory into one in-memory collection. The scan
 * resolves home, adds the root instruction files, then walks the listed agent directories
 * recursively, and the file reads go through append_config_file into a shared
 * ConfigFileCollection. That collection carries one size budget across the scan, so a budget
 * failure at any depth travels back up and no partial list is returned. The directory table also
 * backs the predicate that tells whether a path belongs to an agent.
 */
#include "lib/agent_workspace_scan.hpp"

#include <algorithm>
#include <array>

namespace vt {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 4> instruction_files = {"AGENTS.md", "CLAUDE.md", "GEMINI.md", ".dsh/AGENTS.md"};

constexpr std::array<std::string_view, 46> agent_directories = {
    ".dsh/skills",
    ".claude/agents", ".claude/commands", ".claude/skills", ".claude/hooks", ".claude/rules",
    ".codex/skills", ".codex/prompts", ".codex/rules",
    ".pi/agent/skills", ".pi/agent/prompts", ".pi/agent/extensions", ".pi/agent/themes",
    ".agents/skills",
    ".config/opencode/agent", ".config/opencode/agents", ".config/opencode/command", ".config/opencode/commands",
    ".config/opencode/skill", ".config/opencode/skills", ".config/opencode/plugin", ".config/opencode/plugins",
    ".config/opencode/tools",
    ".opencode/agent", ".opencode/agents", ".opencode/command", ".opencode/commands", ".opencode/skill",
    ".opencode/skills", ".opencode/plugin", ".opencode/plugins", ".opencode/tools",
    ".config/claude/skills", ".config/codex/skills", ".config/pi/agent/skills",
    ".openclaw/skills", ".hermes/skills", ".moltbot/skills", ".config/openclaw/skills", ".config/hermes/skills",
    ".config/moltbot/skills",
    ".gemini/commands", ".gemini/skills",
    ".cursor/rules", ".windsurf/rules", ".continue/rules",
};

} // namespace

// Compares whole path components: ".claude/skills/x" matches ".claude/skills" because a slash
// follows the prefix, while ".claude/skills-old" does not. Home itself and paths outside it give
// an empty key and are refused first.
bool is_agent_workspace_directory(const fs::path& directory, const fs::path& home) {
    const std::string key = home_relative_key(directory, home);
    if (key.empty())
        return false;
    return std::ranges::any_of(agent_directories, [&](std::string_view agent) {
        return key == agent || (key.starts_with(agent) && key[agent.size()] == '/');
    });
}

Result<void> collect_agent_workspace_directory(const fs::path& directory, const ConfigHome& home,
                                               ConfigFileCollection& collection, HomePlatform platform) {
    return for_each_entry(directory, [&](const fs::path& entry, EntryKind kind) -> Result<void> {
        // The exclusion is tested on entries, not on the directory the walk was started with, so
        // ".pi/agent/extensions" is still scanned although "extensions" is an excluded name. A
        // link to a directory has kind Other and is not entered, which keeps link cycles out of
        // the recursion.
        if (kind == EntryKind::Directory && !is_excluded_config_directory(entry, platform))
            return collect_agent_workspace_directory(entry, home, collection, platform);
        if (kind == EntryKind::File || kind == EntryKind::LinkToFile)
            return append_config_file(entry, home, collection);
        return {};
    });
}

Result<std::vector<DesktopConfigFile>> scan_agent_workspace_files(HomePlatform platform) {
    auto home = read_config_home();
    if (!home)
        return fail(home.error());
    ConfigFileCollection collection;
    for (const auto name : instruction_files) {
        const fs::path file = home->unresolved / name;
        // A linked instruction file is skipped here, whereas the walk below accepts links to
        // files.
        if (entry_kind(file) != EntryKind::File)
            continue;
        if (auto appended = append_config_file(file, *home, collection); !appended)
            return fail(appended.error());
    }
    for (const auto name : agent_directories) {
        const fs::path directory = home->unresolved / name;
        // A missing agent directory is normal and skipped, but a failure such as denied permission
        // ends the scan.
        auto kind = root_kind(directory);
        if (!kind)
            return fail(kind.error());
        if (*kind != EntryKind::Directory)
            continue;
        if (auto collected = collect_agent_workspace_directory(directory, *home, collection, platform); !collected)
            return fail(collected.error());
    }
    return std::move(collection).take_files();
}

} // namespace vt

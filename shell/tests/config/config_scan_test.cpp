/*
 * Builds throwaway homes on disk and checks which files the configuration scan, the agent folder
 * scan and the file picker return, and with which error codes they refuse. The scans get no home
 * argument; they find it through HOME, so a HomeFixture must exist before a scan is called.
 * Results are compared as paths relative to the home, through paths_of where order matters and
 * scanned_paths where only membership does. Special files, swapped files and the size budget have
 * tests of their own, and the rule for file names is checked by a table without touching the disk.
 */
#include "home_fixture.hpp"
#include "lib/agent_workspace_scan.hpp"
#include "lib/config_scan.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing_home::HomeFixture;

// Keeps the order and any repeats of the scan, so a test can compare the result with an exact
// sorted list.
std::vector<std::string> paths_of(const std::vector<DesktopConfigFile>& files) {
    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file.path);
    return paths;
}

// A failed scan marks the test as failed and gives an empty set. Without that mark, a test that
// only expects paths to be absent would pass on a scan that returned nothing.
std::set<std::string> scanned_paths(const ConfigScanOptions& options = {}) {
    auto files = scan_config_files(options);
    EXPECT_TRUE(files) << (files ? "" : files.error());
    if (!files)
        return {};
    const auto list = paths_of(*files);
    // Order is checked on the list because the set built next sorts by itself and would hide a
    // wrong order.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    return {list.begin(), list.end()};
}

// A home as people have them: configuration among notes, caches, browser
// profiles, agent folders and the restore's own backups.
class RealisticHome : public ::testing::Test {
  protected:
    // Most files hold the default content "x": names and places decide what is collected, so
    // content is given only where a test or a reader needs it.
    void SetUp() override {
        home.write(".zshrc", "export A=1\n");
        home.write("notes.md");
        home.write(".config/tool/Settings.JSON", "{}");
        // The name alone does not qualify (the ConfigCandidate table expects false for
        // id_ed25519), yet the scan must collect it from this folder.
        home.write(".ssh/id_ed25519", "KEY");
        home.write(".config/fish/functions/greet.fish");
        home.write(".config/fish/conf.d/paths");
        home.write(".config/Code/Local State");
        home.write(".config/Code/Preferences");
        home.write(".config/Code/User/settings.json", "{}");
        home.write(".config/Code/User/globalStorage/storage.json", "{}");
        home.write(".config/Code/User/workspaceStorage/abc/workspace.json", "{}");
        home.write(".config/google-chrome/Local State");
        home.write(".config/google-chrome/Default/Preferences");
        home.write(".config/opencode/skills/review/config.json");
        home.write(".config/opencode/opencode.json");
        home.write(".claude/settings.json");
        home.write(".claude/hooks/pre.sh");
        home.write(".dsh/sessions/s1/config.json");
        home.write(".dsh/config.toml");
        // The odd capitals here and in Build below check that such folders are left out whatever
        // their case; package.json would otherwise qualify by its extension.
        home.write(".config/app/Node_Modules/pkg/package.json");
        home.write(".oh-my-zsh/custom/Build/theme.zsh");
        home.write(".oh-my-zsh/custom/themes/mine.zsh-theme");
        home.write("inside/real.conf", "real");
        // Two links with qualifying names: this one ends inside the home and is collected, while
        // leak.conf ends beside the home and must be left out.
        home.link(".config/linked.conf", home.at("inside/real.conf"));
        home.write(home.base() / "outside/secret.conf");
        home.link(".config/leak.conf", home.base() / "outside/secret.conf");
        home.write(".zshrc.old");
        // Backup names as restore_backup_name makes them: a dot goes in front of the full name, so
        // .zshrc starts with two dots. Collecting them would carry old backups into later
        // restores.
        home.write("..zshrc.vantrel-backup-1700000000000000000");
        home.write(".config/git/.config.vantrel-backup-1700000000000000000-1");
        home.write(".config/git/config", "[user]\n");
        // Ten files of 10 << 20 = 10,485,760 bytes each. They are sparse, so the 100 MiB exist
        // only as a reported size and the setup stays fast.
        for (int i = 0; i < 10; ++i)
            home.sparse(".config/Code/CachedData/blob" + std::to_string(i) + ".bin", 10 << 20);
    }

    // Constructed before SetUp runs, so HOME already points at the temporary home when the files
    // are written.
    HomeFixture home;
};

TEST_F(RealisticHome, collects_configuration_and_leaves_the_rest) {
    std::vector<fs::path> read;
    // The callback is told the path of a file about to be read, which lets the test see what was
    // opened and not just what was returned.
    const auto paths = scanned_paths({current_home_platform(), [&](const fs::path& p) { read.push_back(p); }});

    // Both lists are samples, not the full result: a path in neither, such as .zshrc.old, is not
    // asserted either way.
    for (const char* collected :
         {".zshrc", ".config/tool/Settings.JSON", ".ssh/id_ed25519", ".config/fish/functions/greet.fish",
          ".config/fish/conf.d/paths", ".config/Code/User/settings.json", ".claude/settings.json", ".config/linked.conf",
          ".oh-my-zsh/custom/themes/mine.zsh-theme", ".config/git/config", ".config/opencode/opencode.json",
          ".dsh/config.toml"}) {
        EXPECT_TRUE(paths.contains(collected)) << collected;
    }
    for (const char* left : {"notes.md", ".config/opencode/skills/review/config.json", ".dsh/sessions/s1/config.json",
                             ".config/app/Node_Modules/pkg/package.json", ".oh-my-zsh/custom/Build/theme.zsh",
                             ".config/Code/Preferences", ".config/Code/User/globalStorage/storage.json",
                             ".config/Code/User/workspaceStorage/abc/workspace.json",
                             ".config/google-chrome/Default/Preferences", ".config/leak.conf", ".claude/hooks/pre.sh",
                             "..zshrc.vantrel-backup-1700000000000000000",
                             ".config/git/.config.vantrel-backup-1700000000000000000-1"}) {
        EXPECT_FALSE(paths.contains(left)) << left;
    }
    // 100 MiB of caches were never opened.
    for (const auto& source : read)
        EXPECT_EQ(source.string().find("CachedData"), std::string::npos) << source;
}

TEST_F(RealisticHome, a_link_is_collected_under_its_own_path_with_the_target_content) {
    auto files = scan_config_files();
    ASSERT_TRUE(files);
    const auto linked = std::ranges::find(*files, std::string(".config/linked.conf"), &DesktopConfigFile::path);
    ASSERT_NE(linked, files->end());
    // "real" was written only to the target, so these bytes show that the link was followed while
    // the entry kept the link's path.
    EXPECT_EQ(std::string(linked->bytes.begin(), linked->bytes.end()), "real");
}

TEST_F(RealisticHome, the_macos_table_walks_the_application_support_roots) {
    home.write("Library/Application Support/Code/User/keybindings.json");
    home.write("Library/Application Support/Code/Cache/state.json");
    // The platform is an option, so the macOS table can be tested on another system. The default
    // scan below must not find the same file.
    EXPECT_TRUE(scanned_paths({HomePlatform::MacOS, {}}).contains("Library/Application Support/Code/User/keybindings.json"));
    EXPECT_FALSE(scanned_paths().contains("Library/Application Support/Code/User/keybindings.json"));
}

// Opening a fifo for reading blocks until a writer appears, so a scan that tried would hang
// instead of failing. The name app.conf qualifies; only the file type keeps it out.
TEST(ConfigScan, a_fifo_is_never_opened_for_reading) {
    HomeFixture home;
    home.fifo(".config/app.conf");
    home.write(".config/real.conf");
    EXPECT_EQ(scanned_paths(), (std::set<std::string>{".config/real.conf"}));
}

TEST(ConfigScan, a_fifo_swapped_in_after_the_walk_checked_the_file_is_skipped) {
    HomeFixture home;
    const auto file = home.write(".config/app.conf");
    home.write(".config/other.conf");
    // Runs after the walk accepted app.conf as a regular file and before it is opened, so the
    // earlier check no longer holds. The scan has to notice this at the open and go on to
    // other.conf. The old file is removed first because mkfifo fails on an existing path.
    const auto swap = [&](const fs::path& source) {
        if (source.filename() == "app.conf") {
            fs::remove(source);
            ::mkfifo(source.c_str(), 0600);
        }
    };
    EXPECT_EQ(scanned_paths({current_home_platform(), swap}), (std::set<std::string>{".config/other.conf"}));
}

// The scans expect folders at .pi and .sdkman. Finding plain files there counts as nothing to
// walk, not as an error, and .gitconfig shows that the rest is still scanned.
TEST(ConfigScan, plain_files_where_root_folders_should_be_do_not_fail_the_scans) {
    HomeFixture home;
    home.write(".pi");
    home.write(".sdkman");
    home.write(".gitconfig");
    EXPECT_EQ(scanned_paths(), (std::set<std::string>{".gitconfig"}));
    auto agents = scan_agent_workspace_files();
    ASSERT_TRUE(agents) << agents.error();
    EXPECT_TRUE(agents->empty());
}

TEST(ConfigScan, one_byte_over_the_budget_fails_the_whole_scan) {
    HomeFixture home;
    home.write(".config/a.conf", "abc");
    // 3 bytes of "abc" plus budget - 2 make budget + 1. The answer is an error, not a shortened
    // list, so a caller cannot mistake a partial scan for a full one.
    home.sparse(".config/b.conf", config_files_budget - 2);
    auto files = scan_config_files();
    ASSERT_FALSE(files);
    EXPECT_EQ(files.error(), "config_files_too_large");
}

TEST(ConfigScan, a_missing_home_is_reported) {
    HomeFixture home;
    ::setenv("HOME", (home.base() / "gone").c_str(), 1);
    auto files = scan_config_files();
    ASSERT_FALSE(files);
    EXPECT_EQ(files.error(), "config_home_unavailable");
}

TEST(AgentWorkspaceScan, takes_instruction_files_and_everything_in_agent_folders) {
    HomeFixture home;
    home.write("CLAUDE.md");
    home.write("claude.md.bak");
    home.write(".claude/skills/review/SKILL.md");
    home.write(".codex/prompts/anything.txt");
    home.write(".codex/notes.txt");
    home.write(".config/opencode/plugins/node_modules/x/index.js");
    home.write(".config/opencode/plugins/tool.ts");
    home.write(home.base() / "elsewhere/skills/a.md");
    home.link(".gemini/skills", home.base() / "elsewhere/skills");
    home.write("real-agents.md");
    home.link("AGENTS.md", home.at("real-agents.md"));

    auto files = scan_agent_workspace_files();
    ASSERT_TRUE(files) << files.error();
    // The order is by byte, so the dot folders come before "CLAUDE.md". Left out are
    // .codex/notes.txt, which lies outside a collected subfolder, the node_modules content, and
    // both links: unlike the configuration scan, this one does not take AGENTS.md through a link
    // even though its target is in the home.
    EXPECT_EQ(paths_of(*files), (std::vector<std::string>{".claude/skills/review/SKILL.md", ".codex/prompts/anything.txt",
                                                          ".config/opencode/plugins/tool.ts", "CLAUDE.md"}));
}

TEST(AgentWorkspaceScan, lower_case_instruction_file_is_not_taken) {
    HomeFixture home;
    home.write("claude.md");
    auto files = scan_agent_workspace_files();
    ASSERT_TRUE(files);
    // On a case-insensitive file system "CLAUDE.md" would find this file;
    // here the names are exact.
    EXPECT_TRUE(files->empty());
}

TEST(ConfigCandidate, names_that_mark_configuration) {
    // Pairs that differ little mark the edges of the rule: "rc" counts but "c" does not, ".env"
    // but not ".en", and "foo." has an empty extension. Case is ignored, as "app.YAML" and
    // "MyConfigFile" show.
    const std::pair<const char*, bool> cases[] = {
        {".zshrc", true},       {"notes.md", false},      {"Settings.JSON", true}, {"known_hosts", true},
        {"rc", true},           {"c", false},             {"profile", true},       {"xprofile", true},
        {".env", true},         {".en", false},           {".env.local", true},    {"app.YAML", true},
        {".bashrc", true},      {"archive.tar.gz", false}, {"MyConfigFile", true}, {"id_ed25519", false},
        {"foo.", false},        {"env", true},            {"theme.zsh", false},    {"a.plist", true},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(is_config_candidate(name), expected) << name;
}

TEST(ConfigPick, refuses_outside_home_and_non_files_and_merges_repeats) {
    HomeFixture home;
    const auto inside = home.write(".config/picked.conf", "p");
    const auto outside = home.write(home.base() / "outside.conf");
    const auto pipe = home.fifo("pipe.conf");

    auto twice = pick_config_files({inside.string(), inside.string()});
    ASSERT_TRUE(twice) << twice.error();
    // The same path given twice yields one entry, not an error.
    EXPECT_EQ(paths_of(*twice), std::vector<std::string>{".config/picked.conf"});

    auto out = pick_config_files({outside.string()});
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "config_file_outside_home");

    // The scan skips a fifo silently, but a file somebody picked must be refused with an error, or
    // it would go missing unnoticed.
    auto fifo = pick_config_files({pipe.string()});
    ASSERT_FALSE(fifo);
    EXPECT_EQ(fifo.error(), "config_path_invalid");

    // Picking nothing succeeds with an empty list, so a cancelled choice needs no error handling.
    auto none = pick_config_files({});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

} // namespace
} // namespace vt

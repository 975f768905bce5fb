/*
 * Checks the way back from a saved list of configuration files to a home: mapping paths between
 * platforms, planning, rating their risk, writing them and wording the dialog. The writing tests
 * restore into a folder beside a sentinel folder, and confirm that refused input leaves the root
 * without new files and that the sentinel never changes. The mapping, risk, key and text tests
 * mostly compare tables of input and expected output. Platform and configuration folder are passed
 * in as values, so macOS and Linux rules can be tested on one machine.
 */
#include "config_restore/dialog_copy.hpp"
#include "config_restore/home_mapping.hpp"
#include "config_restore/restore_files.hpp"
#include "home_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <set>

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing_home::HomeFixture;
using testing_home::mode_of;
using testing_home::read_file;

// Restore inputs whose bytes live as long as the list.
class Files {
  public:
    // The entry holds only a span, so the bytes are stored first and the span is taken from the
    // stored copy. A copy of Files would still view the original's bytes and must not outlive it.
    Files& add(std::string path, std::string content = "new") {
        const auto& bytes = m_contents.emplace_back(content.begin(), content.end());
        m_files.push_back({std::move(path), std::span<const std::uint8_t>(bytes)});
        return *this;
    }
    const std::vector<DesktopConfigRestoreFile>& list() const { return m_files; }

  private:
    // A std::list never moves its elements when it grows, so the spans in m_files stay valid after
    // later calls to add.
    std::list<std::vector<std::uint8_t>> m_contents;
    std::vector<DesktopConfigRestoreFile> m_files;
};

// A root to restore into with a sentinel folder beside it that no attack may
// change.
class RestoreRoot : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root);
        // The path is absolute, so the fixture writes it beside the home instead of inside it.
        home.write(sentinel / "keep.conf", "keep");
    }

    // The listing catches files added or removed, and the content check catches a write into the
    // existing file.
    void expect_sentinel_untouched() {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(sentinel))
            entries.push_back(fs::relative(entry.path(), sentinel).string());
        EXPECT_EQ(entries, std::vector<std::string>{"keep.conf"});
        EXPECT_EQ(read_file(sentinel / "keep.conf"), "keep");
    }

    bool root_is_empty_but(const std::set<std::string>& allowed = {}) {
        // The iterator does not enter linked folders, so an allowed link such as .config is listed
        // without the sentinel's files behind it.
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            // lexically_relative works on the text alone. Resolving the path would turn a link
            // into its target, and its own name would no longer match the allowed set.
            if (!allowed.contains(entry.path().lexically_relative(root).string())) {
                ADD_FAILURE() << "unexpected " << entry.path();
                return false;
            }
        }
        return true;
    }

    HomeFixture home;
    // The initializers of root and sentinel call home, so home has to be declared before them.
    fs::path root = home.base() / "root";
    fs::path sentinel = home.base() / "sentinel";
};

TEST_F(RestoreRoot, invalid_paths_write_nothing) {
    // The length is given because the string would otherwise end at the zero byte and become a
    // plain "a".
    const std::string nul("a\0b", 3);
    // The path with 300 letters has 306 bytes in all, well below the 513 of the case before it, so
    // it tests the limit on a single folder name and not the one on the whole path.
    for (const std::string& bad : {std::string("../x"), std::string("/etc/x"), std::string("C:/x"), std::string("a//b"),
                                   nul, std::string(513, 'a'), "dir/" + std::string(300, 's') + "/x", std::string("."),
                                   std::string("a/./b"), std::string("a\\b"), std::string("x/")}) {
        Files files;
        // The valid file comes first: a restore that checked and wrote one file at a time would
        // leave fine.conf behind, which the check after the loop would find.
        files.add("fine.conf").add(bad);
        auto written = restore_config_files(root, files.list());
        ASSERT_FALSE(written) << bad;
        EXPECT_EQ(written.error(), "config_path_invalid") << bad;
    }
    EXPECT_TRUE(root_is_empty_but());
    expect_sentinel_untouched();
}

TEST_F(RestoreRoot, a_link_in_the_folder_chain_fails_before_anything_is_written) {
    // The link makes .config/keep.conf name the sentinel's file. Only a link in the folder part is
    // refused; a link as the target itself is replaced, as a later test shows.
    fs::create_directory_symlink(sentinel, root / ".config");
    Files files;
    files.add("first.conf").add(".config/keep.conf");
    auto written = restore_config_files(root, files.list());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "config_path_invalid");
    EXPECT_TRUE(root_is_empty_but({".config"}));
    expect_sentinel_untouched();
}

TEST_F(RestoreRoot, a_folder_swapped_for_a_link_after_the_check_cannot_redirect_the_write) {
    fs::create_directories(root / ".config");
    Files files;
    files.add(".config/keep.conf");
    RestoreOptions options;
    // Runs between the path check and the write, the moment when a checked folder can still
    // change. The restore must therefore not trust the path a second time. The file is called
    // keep.conf so that a redirected write would replace the sentinel's content.
    options.after_check = [&] {
        fs::remove(root / ".config");
        fs::create_directory_symlink(sentinel, root / ".config");
    };
    EXPECT_FALSE(restore_config_files(root, files.list(), options));
    expect_sentinel_untouched();
}

TEST_F(RestoreRoot, a_target_that_links_out_is_backed_up_as_a_link_and_replaced_in_the_root) {
    fs::create_symlink(sentinel / "keep.conf", root / "app.conf");
    Files files;
    files.add("app.conf", "fresh");
    auto written = restore_config_files(root, files.list());
    ASSERT_TRUE(written) << written.error();
    // Writing through the link would have changed keep.conf in the sentinel.
    expect_sentinel_untouched();
    EXPECT_FALSE(fs::is_symlink(root / "app.conf"));
    EXPECT_EQ(read_file(root / "app.conf"), "fresh");
    int backups = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.path().filename().string().starts_with(".app.conf.vantrel-backup-")) {
            ++backups;
            // The backup keeps the link as a link; copying the target's content would lose where
            // it pointed.
            EXPECT_TRUE(fs::is_symlink(entry.path()));
        }
    }
    EXPECT_EQ(backups, 1);
}

TEST_F(RestoreRoot, a_target_that_is_a_folder_is_refused) {
    fs::create_directories(root / "app.conf");
    Files files;
    files.add("app.conf");
    auto written = restore_config_files(root, files.list());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "config_path_invalid");
}

TEST_F(RestoreRoot, duplicates_by_platform) {
    struct Case {
        std::vector<std::string> paths;
        HomePlatform platform;
        bool written;
    };
    // The same visible name in two Unicode forms: one code point for the accented letter here, a
    // plain e followed by a combining accent in the next line. Linux treats the bytes as two
    // names, macOS as one.
    const std::string nfc = "caf\xC3\xA9.conf";
    const std::string nfd = "cafe\xCC\x81.conf";
    // Besides equal names, "a" with "a/b" is refused in either order and on both platforms,
    // because "a" cannot be a file and a folder at once.
    const Case cases[] = {
        {{".config/Foo", ".config/foo"}, HomePlatform::Linux, true},
        {{nfc, nfd}, HomePlatform::Linux, true},
        {{".config/Foo", ".config/foo"}, HomePlatform::MacOS, false},
        {{nfc, nfd}, HomePlatform::MacOS, false},
        {{".SSH/config", ".ssh/config"}, HomePlatform::MacOS, false},
        {{"a", "a/b"}, HomePlatform::Linux, false},
        {{"a/b", "a"}, HomePlatform::MacOS, false},
        {{"x", "x"}, HomePlatform::Linux, false},
    };
    for (const auto& c : cases) {
        // A case that succeeds leaves its files behind, so each case starts from an empty root;
        // otherwise the emptiness check of a later refusal would fail.
        fs::remove_all(root);
        fs::create_directories(root);
        Files files;
        for (const auto& path : c.paths)
            files.add(path);
        RestoreOptions options;
        options.platform = c.platform;
        auto written = restore_config_files(root, files.list(), options);
        EXPECT_EQ(written.has_value(), c.written) << c.paths[0] << " + " << c.paths[1];
        if (!written) {
            EXPECT_EQ(written.error(), "config_path_duplicate");
            EXPECT_TRUE(root_is_empty_but());
        }
    }
}

TEST_F(RestoreRoot, replaced_files_are_backed_up_first_and_every_write_is_private) {
    home.write(root / ".zshrc", "old");
    Files files;
    files.add(".zshrc", "new").add(".ssh/config", "Host x").add("deep/new/file.conf");
    ASSERT_EQ(*restore_config_files(root, files.list()), 3u);
    // The second run finds the files of the first in place. So .zshrc is backed up twice, first
    // with "old" and then with "new", and the later backup must not overwrite the earlier one. The
    // result counts the 3 restored files, not the backups.
    ASSERT_EQ(*restore_config_files(root, files.list()), 3u);

    std::vector<std::string> backups;
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("..zshrc.vantrel-backup-"))
            backups.push_back(read_file(entry.path()));
    }
    // Directory order is not defined, so the contents are sorted before they are compared.
    std::ranges::sort(backups);
    EXPECT_EQ(backups, (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(read_file(root / ".zshrc"), "new");
    // The old .zshrc was created with the default mode, so 0600 shows that the replacement does
    // not inherit it. New folders get 0700.
    EXPECT_EQ(mode_of(root / ".zshrc"), 0600u);
    EXPECT_EQ(mode_of(root / ".ssh/config"), 0600u);
    EXPECT_EQ(mode_of(root / ".ssh"), 0700u);
    EXPECT_EQ(mode_of(root / "deep/new/file.conf"), 0600u);
}

TEST(RestoreBackupName, counts_up_and_fits_long_names) {
    // Attempt 0 adds no number; a later attempt such as 2 ends in "-2", which keeps names apart
    // when the time is the same.
    EXPECT_EQ(restore_backup_name(".zshrc", 1700000000123456789u, 0), "..zshrc.vantrel-backup-1700000000123456789");
    EXPECT_EQ(restore_backup_name("a", 5, 2), ".a.vantrel-backup-5-2");
    const std::string long_name(250, 'n');
    const std::string backup = restore_backup_name(long_name, 1700000000123456789u, 12);
    // The name is cut and the ending is kept whole: 1 dot, 216 of the 250 letters, 16 characters
    // of marker, 19 digits and 3 for "-12" make 255, the usual limit for a file name.
    EXPECT_EQ(backup.size(), 255u);
    EXPECT_TRUE(backup.starts_with(".nnn"));
    EXPECT_TRUE(backup.ends_with(".vantrel-backup-1700000000123456789-12"));
}

TEST(RestoreWithoutFiles, is_refused) {
    HomeFixture home;
    auto written = restore_config_files(home.home(), {});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "config_file_count_invalid");
}

HomeLocations mac_home() {
    return HomeLocations{"/Users/u", std::string(".config"), HomePlatform::MacOS};
}

// The folder is a Result because the environment can name one that is not supported; the error
// then travels with the locations until a mapping needs the folder.
HomeLocations linux_home(Result<std::string> config_dir = std::string(".config")) {
    return HomeLocations{"/home/u", std::move(config_dir), HomePlatform::Linux};
}

TEST(HomeMapping, macos_table) {
    // The second column holds either the destination or an error code. Inputs come in Windows,
    // Linux and macOS layouts; a match ignores case but the destination has the table's spelling,
    // as the lower-case row shows. A file name can change too: pip.ini becomes pip.conf. Paths
    // without a rule, such as .zshrc, stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"AppData/Roaming/Code/User/settings.json", "Library/Application Support/Code/User/settings.json"},
        {"appdata/roaming/code/user/settings.json", "Library/Application Support/Code/User/settings.json"},
        {".config/Cursor/User/keybindings.json", "Library/Application Support/Cursor/User/keybindings.json"},
        {".config/zed/settings.json", ".config/zed/settings.json"},
        {"AppData/Roaming/Zed/settings.json", ".config/zed/settings.json"},
        {"AppData/Roaming/pip/pip.ini", "Library/Application Support/pip/pip.conf"},
        {".config/pypoetry/config.toml", "Library/Application Support/pypoetry/config.toml"},
        {"AppData/Roaming/Claude/claude_desktop_config.json",
         "Library/Application Support/Claude/claude_desktop_config.json"},
        {"Library/Application Support/Codex/config.toml", "Library/Application Support/Codex/config.toml"},
        {"AppData/Roaming/Codex/config.toml", "config_platform_path_unsupported"},
        {".zshrc", ".zshrc"},
        {"../x", "config_path_invalid"},
    };
    for (const auto& [input, expected] : cases) {
        auto destination = home_path(input, mac_home());
        EXPECT_EQ(destination ? *destination : destination.error(), expected) << input;
    }
}

TEST(HomeMapping, linux_table) {
    const std::pair<const char*, const char*> cases[] = {
        {"AppData/Roaming/Code/User/settings.json", ".config/Code/User/settings.json"},
        {"Library/Application Support/Code - Insiders/User/a.json", ".config/Code - Insiders/User/a.json"},
        {"AppData/Roaming/pip/pip.ini", ".config/pip/pip.conf"},
        {"Library/Application Support/pypoetry/auth.toml", ".config/pypoetry/auth.toml"},
        {"Library/Application Support/Claude/claude_desktop_config.json", ".config/Claude/claude_desktop_config.json"},
        {"Library/Application Support/Codex/config.toml", "config_platform_path_unsupported"},
        {".config/Code/User/settings.json", ".config/Code/User/settings.json"},
    };
    for (const auto& [input, expected] : cases) {
        auto destination = home_path(input, linux_home());
        EXPECT_EQ(destination ? *destination : destination.error(), expected) << input;
    }
    // The configured folder replaces .config in the destination, so "cfg" gives cfg/Code and not
    // .config/Code.
    auto in_cfg = home_path("AppData/Roaming/Code/User/settings.json", linux_home(std::string("cfg")));
    EXPECT_EQ(*in_cfg, "cfg/Code/User/settings.json");
}

TEST(HomeMapping, xdg_config_home_is_taken_only_below_home) {
    HomeFixture home;
    // Gives the folder or the error code as text, so both outcomes can be compared in the same
    // way.
    const auto config_dir = [&](const char* value) {
        ::setenv("XDG_CONFIG_HOME", value, 1);
        auto dir = HomeLocations::from_environment(home.home()).config_dir;
        return dir ? *dir : dir.error();
    };
    EXPECT_EQ(config_dir((home.home() / "cfg").c_str()), "cfg");
    // The folder need not exist yet; what counts is that it lies below the home. A relative path,
    // the home itself and its parent are refused.
    EXPECT_EQ(config_dir((home.home() / "not/yet/made").c_str()), "not/yet/made");
    EXPECT_EQ(config_dir("relative/dir"), "config_platform_location_unsupported");
    EXPECT_EQ(config_dir(home.home().c_str()), "config_platform_location_unsupported");
    EXPECT_EQ(config_dir(home.base().c_str()), "config_platform_location_unsupported");
    EXPECT_EQ(config_dir(""), ".config");
}

TEST(HomePlan, lists_adapted_paths_and_refuses_two_files_on_one_place) {
    Files files;
    files.add(".zshrc").add("AppData/Roaming/Code/User/settings.json");
    auto plan = plan_config_home_restore(files.list(), linux_home());
    ASSERT_TRUE(plan) << plan.error();
    // An unchanged path is listed alone; a moved one shows its source and its destination, so the
    // user sees where it will land.
    EXPECT_EQ(plan->lines, (std::vector<std::string>{".zshrc", "AppData/Roaming/Code/User/settings.json → "
                                                                "~/.config/Code/User/settings.json"}));
    EXPECT_EQ(plan->files[1].path, ".config/Code/User/settings.json");

    Files conflicting;
    // Two different inputs with one destination: on macOS both become Library/Application
    // Support/pip/pip.conf. Only the mapped paths reveal this, so comparing the inputs would miss
    // it.
    conflicting.add("AppData/Roaming/pip/pip.ini").add(".config/pip/pip.conf");
    auto conflict = plan_config_home_restore(conflicting.list(), mac_home());
    ASSERT_FALSE(conflict);
    EXPECT_EQ(conflict.error(), "config_platform_path_conflict");
}

TEST(RestoreRisk, high_risk_paths) {
    // Linux gets a configuration folder other than .config, and the table expects both cfg/systemd
    // and .config/autostart to be high risk: a custom folder adds to the default one and does not
    // replace it.
    const RiskLayout linux_layout{HomePlatform::Linux, std::string("cfg")};
    const RiskLayout mac_layout{HomePlatform::MacOS, std::string(".config")};
    // Some rows are high risk on both platforms although they matter to one, such as LaunchAgents.
    // Case does not lower the risk, and a path with letters outside ASCII is rated high.
    const std::tuple<const char*, bool, bool> cases[] = {
        // path, high risk on Linux, on macOS
        {".zshrc", true, true},
        {".ZSHRC", true, true},
        {".ssh/config", true, true},
        {".config/git/ignore", true, true},
        {"Library/LaunchAgents/x.plist", true, true},
        {"caf\xC3\xA9/x", true, true},
        {".config/autostart/x.desktop", true, false},
        {"cfg/systemd/user/x.service", true, false},
        {".config/environment.d/vars.conf", true, false},
        {".xprofile", true, false},
        {".pam_environment", true, false},
        {".config/Code/User/settings.json", false, false},
        {".vimrc", false, false},
    };
    for (const auto& [path, on_linux, on_mac] : cases) {
        EXPECT_EQ(restore_config_path_is_high_risk(path, linux_layout), on_linux) << path;
        EXPECT_EQ(restore_config_path_is_high_risk(path, mac_layout), on_mac) << path;
    }
}

TEST(RestorePathKey, folds_case_form_and_separators) {
    EXPECT_EQ(restore_config_path_key("SSH\\Config"), "ssh/config");
    EXPECT_EQ(restore_config_path_key(".ssh//config"), ".ssh/config");
    EXPECT_EQ(restore_config_path_key(".SSH/config"), ".ssh/config");
    // A capital with its accent in one code point and a small letter with a combining accent must
    // give the same key, so folding covers case and Unicode form together.
    EXPECT_EQ(restore_config_path_key("Caf\xC3\x89"), restore_config_path_key("cafe\xCC\x81"));
    // Compatibility forms are folded as well: the single "fi" ligature becomes two letters, and
    // the long s in the next line becomes a plain s.
    EXPECT_EQ(restore_config_path_key("\xEF\xAC\x81le"), "file");
    EXPECT_EQ(restore_config_path_key("\xC5\xBF"), "s");
}

TEST(RestoreDialogCopy, paths_text_shows_48_lines_then_a_count) {
    std::vector<std::string> lines;
    for (int i = 0; i < 50; ++i)
        lines.push_back("f" + std::to_string(i));
    const std::string text = restore_config_paths_text(lines);
    // 50 lines exceed the limit of 48, so f0 to f47 are shown, each ending in a line break, and
    // the last line counts the remaining 2 without a break after it.
    EXPECT_EQ(std::ranges::count(text, '\n'), 48);
    EXPECT_TRUE(text.starts_with("• ~/f0\n• ~/f1\n"));
    EXPECT_TRUE(text.ends_with("• ~/f47\n… and 2 more"));
}

} // namespace
} // namespace vt

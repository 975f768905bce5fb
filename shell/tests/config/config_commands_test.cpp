/*
 * Drives the configuration-file commands from end to end: scanning the home folder, picking files,
 * and restoring them to home or to a chosen folder. A test scripts the dialog answers, sends a
 * JSON payload through the command dispatcher, and checks the reply, the dialogs shown and the
 * files on disk. Answers are used up in order across all calls of a test, so the script must match
 * the order in which the dialogs appear.
 */
#include "config_restore/dialog_copy.hpp"
#include "framework/app.hpp"
#include "home_fixture.hpp"
#include "inline_runtime.hpp"
#include "lib/config_commands.hpp"
#include "lib/dispatch.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing_home::HomeFixture;
using testing_home::read_file;
using testing::InlineRuntime;

// Stands in for the native dialogs: records what was shown and answers from
// a script (a dismissed dialog once it runs out).
class RecordingDialogs final : public DialogBackend {
  public:
    std::deque<std::string> buttons;
    std::deque<std::vector<std::string>> chosen;
    // Both records grow through the whole test, so a test that counts the dialogs of a later call
    // clears them first.
    std::vector<MessageDialogRequest> messages;
    std::vector<OpenDialogRequest> opened;

    void message(const MessageDialogRequest& request, std::function<void(std::string)> done) override {
        messages.push_back(request);
        std::string answer = buttons.empty() ? "Cancel" : buttons.front();
        if (!buttons.empty())
            buttons.pop_front();
        done(answer);
    }
    void save(const SaveDialogRequest&, std::function<void(std::optional<std::string>)> done) override {
        done(std::nullopt);
    }
    // An empty list stands for a cancelled dialog.
    void open(const OpenDialogRequest& request, std::function<void(std::vector<std::string>)> done) override {
        opened.push_back(request);
        std::vector<std::string> answer;
        if (!chosen.empty()) {
            answer = chosen.front();
            chosen.pop_front();
        }
        done(answer);
    }
};

class ConfigCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // The commands get the same dialogs object that the tests script and inspect.
        ASSERT_TRUE(register_config_command_bodies(*commands, dialogs));
        AppContext context;
        context.identity = {"Vantrel", "1.1.29", "app.vantrel.desktop"};
        context.window.label = "main";
        AppBuilder builder(runtime);
        auto built = builder.build_headless(std::move(context));
        // A fatal failure in SetUp keeps the test body from running, so call() can rely on app
        // being set.
        ASSERT_TRUE(built) << built.error();
        app = std::move(*built);
    }

    Result<Json> call(const std::string& name, Json payload = Json::object()) {
        IpcCall call;
        call.command = name;
        call.payload.json = std::move(payload);
        call.caller.window_label = "main";
        // The callback writes to this local, so a command has to answer before dispatch returns.
        // If it does not, the test sees the failure "no answer" instead of reading an empty
        // optional.
        std::optional<Result<Json>> answer;
        const bool handled = dispatch_desktop_command(commands, *app, std::move(call),
                                                      [&](Result<Json> result) { answer = std::move(result); });
        EXPECT_TRUE(handled);
        return answer ? std::move(*answer) : Result<Json>(fail("no answer"));
    }

    // One element of the "files" argument. The content goes in as JSON binary; an array of numbers
    // is refused, as a test below shows.
    static Json file(const std::string& path, const std::string& content = "new") {
        return {{"path", path}, {"bytes", Json::binary(std::vector<std::uint8_t>(content.begin(), content.end()))}};
    }

    // Declared first, so it is built before the other members and destroyed after them.
    HomeFixture home;
    std::shared_ptr<InlineRuntime> runtime = std::make_shared<InlineRuntime>();
    std::unique_ptr<App> app;
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<DesktopCommands> commands = std::make_shared<DesktopCommands>();
};

TEST_F(ConfigCommands, scan_answers_paths_with_binary_content) {
    // The length keeps the leading NUL, and 0xff is not valid UTF-8, so this content would not
    // survive being handled as text.
    home.write(".gitconfig", std::string("\0\xff", 2));
    auto answer = call("desktop_scan_config_files");
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_EQ(answer->size(), 1u);
    EXPECT_EQ((*answer)[0]["path"], ".gitconfig");
    const std::vector<std::uint8_t>& bytes = (*answer)[0]["bytes"].get_binary();
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0xff}));
}

TEST_F(ConfigCommands, pick_shows_a_multiple_file_dialog_and_cancel_gives_an_empty_list) {
    // No choice is scripted, so the dialog answers as if cancelled, which is a success with an
    // empty array.
    auto cancelled = call("desktop_pick_config_files");
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(*cancelled, Json::array());
    ASSERT_EQ(dialogs->opened.size(), 1u);
    EXPECT_TRUE(dialogs->opened[0].multiple);
    EXPECT_FALSE(dialogs->opened[0].directory);

    // The dialog accepts this file; the refusal comes from the command, because the file lies
    // outside the home folder.
    dialogs->chosen.push_back({(home.base() / "outside.conf").string()});
    home.write(home.base() / "outside.conf");
    auto outside = call("desktop_pick_config_files");
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error(), "config_file_outside_home");
}

TEST_F(ConfigCommands, home_restore_of_a_shell_file_asks_twice_and_a_cancel_writes_nothing) {
    // Ok accepts the restore and Cancel answers the extra question about the risky file. The call
    // still succeeds, with 0 as the number of files written.
    dialogs->buttons = {"Ok", "Cancel"};
    auto answer = call("desktop_restore_config_files_to_home", {{"files", {file(".zshrc")}}, {"locale", "en"}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, 0);
    EXPECT_EQ(dialogs->messages.size(), 2u);
    EXPECT_FALSE(fs::exists(home.at(".zshrc")));

    dialogs->messages.clear();
    dialogs->buttons = {"Ok", "Ok"};
    answer = call("desktop_restore_config_files_to_home", {{"files", {file(".zshrc", "zsh")}}, {"locale", "en"}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, 1);
    EXPECT_EQ(read_file(home.at(".zshrc")), "zsh");
}

TEST_F(ConfigCommands, session_start_files_ask_the_second_question) {
    // Desktop sessions run both of these at login, so they must lead to the same two questions as
    // a shell file.
    for (const char* path : {".config/autostart/x.desktop", ".xprofile"}) {
        dialogs->messages.clear();
        dialogs->buttons = {"Ok", "Cancel"};
        auto answer = call("desktop_restore_config_files_to_home", {{"files", {file(path)}}, {"locale", "en"}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, 0) << path;
        // Must be fatal, since messages[1] is read next.
        ASSERT_EQ(dialogs->messages.size(), 2u) << path;
        EXPECT_EQ(dialogs->messages[1].title, "Confirm high-risk configuration");
        EXPECT_EQ(dialogs->messages[1].kind, MessageKind::Warning);
        EXPECT_EQ(dialogs->messages[1].buttons, MessageButtons::OkCancel);
    }
}

TEST_F(ConfigCommands, dialog_texts_follow_the_locale) {
    // The list that both dialogs show: each path after "• ~/", set off by blank lines.
    const std::string paths = "\n\n• ~/.zshrc\n\n";
    // An empty message means that only the title is compared. "zh-CN" expects the English title
    // although "zh" has its own text, so a locale is matched whole and not cut down to its
    // language.
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"en", "Restore local configuration",
         "The following configuration files will be restored to this computer's HOME directory and overwrite "
         "same-named files." + paths +
             "Supported locations are adapted to this system (changes show source → destination above). File "
             "contents stay unchanged: review absolute paths, commands, scripts and executable permissions on this "
             "computer. Existing files will be backed up first. Continue?"},
        {"zh-CN", "Restore local configuration", ""},
        {"zh", "恢复本地配置",
         "将把以下配置文件恢复到当前电脑的 HOME 目录，并覆盖同名文件。" + paths +
             "目录已按本机系统适配（如有变化，上方显示原路径 → 目标路径）。文件内容保持原样，请检查绝对路径、命令及"
             "脚本是否适用；脚本执行权限需在本机确认。原文件会自动备份。是否继续？"},
        {"fr", "Restaurer la configuration locale",
         "Les fichiers de configuration suivants seront restaurés dans le dossier HOME de cet ordinateur et "
         "remplaceront les fichiers de même nom." + paths +
             "Les dossiers pris en charge sont adaptés au système (source → destination ci-dessus). Le contenu reste "
             "inchangé : vérifiez les chemins absolus, commandes, scripts et permissions d’exécution. Les fichiers "
             "existants seront sauvegardés. Continuer ?"},
        {"ja", "ローカル設定を復元",
         "次の設定ファイルをこのコンピューターの HOME フォルダーに復元し、同名ファイルを上書きします。" + paths +
             "対応する保存先をこのOSに合わせました（変更時は元のパス → 保存先を上に表示）。内容は変更しません。絶対パス、"
             "コマンド、スクリプト、実行権限を確認してください。既存ファイルは自動的にバックアップされます。続行しますか？"},
    };
    for (const auto& [locale, title, message] : cases) {
        dialogs->messages.clear();
        // No button is scripted, so the first question is cancelled. That is why exactly one
        // message is expected, and why no file is written that could affect the next locale.
        ASSERT_TRUE(call("desktop_restore_config_files_to_home", {{"files", {file(".zshrc")}}, {"locale", locale}}));
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].title, title) << locale;
        if (!message.empty()) {
            EXPECT_EQ(dialogs->messages[0].message, message) << locale;
        }
    }
    // The second question's text is taken straight from the copy function, without a restore; the
    // two strings stand before and after the same path list.
    const std::tuple<const char*, const char*, const char*, const char*> second[] = {
        {"en", "Confirm high-risk configuration",
         "The following files may affect sign-in, key access, or Shell startup behavior:",
         "Confirm that you understand their contents and still want to restore them."},
        {"zh", "高风险配置确认", "以下文件可能影响登录、密钥访问或 Shell 启动行为：", "请确认你理解这些文件的内容并仍要恢复。"},
        {"fr", "Confirmer les fichiers à risque",
         "Les fichiers suivants peuvent modifier la connexion, l’accès aux clés ou le démarrage du Shell :",
         "Confirmez que vous en comprenez le contenu et souhaitez toujours les restaurer."},
        {"ja", "高リスク設定の確認",
         "次のファイルはログイン、鍵へのアクセス、または Shell の起動動作に影響する可能性があります。",
         "内容を理解したうえで復元することを確認してください。"},
    };
    for (const auto& [locale, title, before, after] : second) {
        const auto copy = restore_config_dialog_copy(locale, {".zshrc"}, {".zshrc"});
        EXPECT_EQ(copy.title2, title);
        EXPECT_EQ(copy.message2, std::string(before) + paths + after);
    }
}

TEST_F(ConfigCommands, home_restore_refuses_unsupported_paths_before_any_dialog) {
    // Library/Application Support is a macOS location. The empty message list shows that the user
    // is not asked about a restore that cannot be done.
    auto answer = call("desktop_restore_config_files_to_home",
                       {{"files", {file("Library/Application Support/Codex/config.toml")}}, {"locale", "en"}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "config_platform_path_unsupported");
    EXPECT_TRUE(dialogs->messages.empty());

    // An empty file list is an error, unlike a cancelled dialog, which succeeds with 0.
    auto empty = call("desktop_restore_config_files_to_home", {{"files", Json::array()}, {"locale", "en"}});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), "config_file_count_invalid");

    // This command requires a locale; the folder restore in the next test succeeds without one.
    auto no_locale = call("desktop_restore_config_files_to_home", {{"files", {file(".zshrc")}}});
    ASSERT_FALSE(no_locale);
    EXPECT_NE(no_locale.error().find("missing required key locale"), std::string::npos);

    // Plain numbers instead of binary fail while the arguments are read, so the error names the
    // argument and the command.
    auto numbers = call("desktop_restore_config_files", {{"files", {{{"path", "a"}, {"bytes", {1, 2}}}}}});
    ASSERT_FALSE(numbers);
    EXPECT_TRUE(numbers.error().starts_with("invalid args `files` for command `desktop_restore_config_files`"));
}

TEST_F(ConfigCommands, folder_restore_asks_only_about_risky_files_that_land_in_home) {
    // The same file name goes first to this folder, where no question is expected, and then to
    // home itself.
    const fs::path folder = home.base() / "restore-here";
    fs::create_directories(folder);
    dialogs->chosen.push_back({folder.string()});
    auto answer = call("desktop_restore_config_files", {{"files", {file(".zshrc", "a")}}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, 1);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(read_file(folder / ".zshrc"), "a");

    // Choosing home as the folder brings up the question about risky files, but not the general
    // one that the home restore asks first. Hence a single message, with the title of the second
    // dialog, and a cancel that leaves nothing in home.
    dialogs->chosen.push_back({home.home().string()});
    dialogs->buttons = {"Cancel"};
    answer = call("desktop_restore_config_files", {{"files", {file(".zshrc", "b")}}, {"locale", "fr"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, 0);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].title, "Confirmer les fichiers à risque");
    EXPECT_FALSE(fs::exists(home.at(".zshrc")));

    // The scripted folders are used up, so the folder dialog is dismissed, and that too succeeds
    // with 0.
    auto cancelled = call("desktop_restore_config_files", {{"files", {file("x")}}});
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(*cancelled, 0);
}

} // namespace
} // namespace vt

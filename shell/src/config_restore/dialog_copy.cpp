/*
 * Builds the wording of a restore's two confirmations as plain strings for a caller to display. A
 * locale picks one constant set of texts, the path lists become bullet lists, and each list is set
 * between a lead-in and a closing paragraph. No state is kept and no error is reported; both
 * messages are built even when a list is empty.
 */
#include "config_restore/dialog_copy.hpp"

namespace vt {

namespace {

constexpr std::size_t shown_lines = 48;

// The entries are filled by position and share one type, so swapped entries or a comma lost
// between two literals still compile and put a text in the wrong place. The numbers 1 and 2 stand
// for the first and second confirmation.
struct Texts {
    std::string_view title1;
    std::string_view before1;
    std::string_view after1;
    std::string_view title2;
    std::string_view before2;
    std::string_view after2;
};

constexpr Texts english = {
    "Restore local configuration",
    "The following configuration files will be restored to this computer's HOME directory and overwrite same-named "
    "files.",
    "Supported locations are adapted to this system (changes show source → destination above). File contents stay "
    "unchanged: review absolute paths, commands, scripts and executable permissions on this computer. Existing files "
    "will be backed up first. Continue?",
    "Confirm high-risk configuration",
    "The following files may affect sign-in, key access, or Shell startup behavior:",
    "Confirm that you understand their contents and still want to restore them.",
};

constexpr Texts chinese = {
    "恢复本地配置",
    "将把以下配置文件恢复到当前电脑的 HOME 目录，并覆盖同名文件。",
    "目录已按本机系统适配（如有变化，上方显示原路径 → 目标路径）。文件内容保持原样，请检查绝对路径、命令及脚本是否适用；脚本执行"
    "权限需在本机确认。原文件会自动备份。是否继续？",
    "高风险配置确认",
    "以下文件可能影响登录、密钥访问或 Shell 启动行为：",
    "请确认你理解这些文件的内容并仍要恢复。",
};

constexpr Texts french = {
    "Restaurer la configuration locale",
    "Les fichiers de configuration suivants seront restaurés dans le dossier HOME de cet ordinateur et remplaceront "
    "les fichiers de même nom.",
    "Les dossiers pris en charge sont adaptés au système (source → destination ci-dessus). Le contenu reste inchangé : "
    "vérifiez les chemins absolus, commandes, scripts et permissions d’exécution. Les fichiers existants seront "
    "sauvegardés. Continuer ?",
    "Confirmer les fichiers à risque",
    "Les fichiers suivants peuvent modifier la connexion, l’accès aux clés ou le démarrage du Shell :",
    "Confirmez que vous en comprenez le contenu et souhaitez toujours les restaurer.",
};

constexpr Texts japanese = {
    "ローカル設定を復元",
    "次の設定ファイルをこのコンピューターの HOME フォルダーに復元し、同名ファイルを上書きします。",
    "対応する保存先をこのOSに合わせました（変更時は元のパス → 保存先を上に表示）。内容は変更しません。絶対パス、コマンド、スクリプト、"
    "実行権限を確認してください。既存ファイルは自動的にバックアップされます。続行しますか？",
    "高リスク設定の確認",
    "次のファイルはログイン、鍵へのアクセス、または Shell の起動動作に影響する可能性があります。",
    "内容を理解したうえで復元することを確認してください。",
};

// The match is exact and case-sensitive, so "zh-CN" or "FR" gets English. The returned reference
// stays valid because the sets are constants with static lifetime.
const Texts& texts_for(std::string_view locale) {
    if (locale == "zh")
        return chinese;
    if (locale == "fr")
        return french;
    if (locale == "ja")
        return japanese;
    return english;
}

std::string message(std::string_view before, const std::string& paths, std::string_view after) {
    return std::string(before) + "\n\n" + paths + "\n\n" + std::string(after);
}

} // namespace

std::string restore_config_paths_text(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < shown_lines; ++i) {
        if (i > 0)
            text.push_back('\n');
        // A planned line such as "AppData/Roaming/Code/User/a → ~/.config/Code/User/a" already has
        // "~/" before its destination, so this prefix completes only the source.
        text += "• ~/" + lines[i];
    }
    // With 50 lines the loop stops after 48 and this adds "… and 2 more"; with exactly 48 it adds
    // nothing. The comparison also keeps the unsigned subtraction from wrapping.
    if (lines.size() > shown_lines)
        text += "\n… and " + std::to_string(lines.size() - shown_lines) + " more";
    return text;
}

RestoreDialogCopy restore_config_dialog_copy(std::string_view locale, const std::vector<std::string>& lines,
                                             const std::vector<std::string>& high_risk_lines) {
    const Texts& texts = texts_for(locale);
    return RestoreDialogCopy{
        std::string(texts.title1),
        message(texts.before1, restore_config_paths_text(lines), texts.after1),
        std::string(texts.title2),
        message(texts.before2, restore_config_paths_text(high_risk_lines), texts.after2),
    };
}

} // namespace vt

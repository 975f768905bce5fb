/*
 * Holds the menu's texts in four languages and picks one by locale. Each table row pairs a key
 * with an array of four texts, and the numeric value of MenuLocale is the index into that array,
 * so the enum and the columns must keep the same order. The two lookups scan their table from the
 * top and give an empty view when no key matches. The question about replacing a file is composed
 * in a switch instead, because the name stands inside the sentence.
 */
#include "lib/menu_labels.hpp"

#include <array>
#include <utility>

namespace vt::menu {
namespace {

using Variants = std::array<std::string_view, 4>; // en, zh, fr, ja

// Rows are found by key, so their order is free. A MenuText without a row still compiles and shows
// up as an empty label.
constexpr std::pair<MenuText, Variants> MENU_TEXTS[] = {
    {MenuText::FileMenu, {"File", "文件", "Fichier", "ファイル"}},
    {MenuText::EditMenu, {"Edit", "编辑", "Édition", "編集"}},
    {MenuText::ViewMenu, {"View", "视图", "Affichage", "表示"}},
    {MenuText::NavigateMenu, {"Navigate", "导航", "Navigation", "移動"}},
    {MenuText::ToolsMenu, {"Tools", "工具", "Outils", "ツール"}},
    {MenuText::WindowMenu, {"Window", "窗口", "Fenêtre", "ウインドウ"}},
    {MenuText::HelpMenu, {"Help", "帮助", "Aide", "ヘルプ"}},
    {MenuText::ExportDocumentMenu,
     {"Export Document", "导出文档", "Exporter le document", "ドキュメントを書き出す"}},
    {MenuText::CloseWindow, {"Close Window", "关闭窗口", "Fermer la fenêtre", "ウインドウを閉じる"}},
    {MenuText::About, {"About Vantrel", "关于 Vantrel", "À propos de Vantrel", "Vantrel について"}},
    {MenuText::Hide, {"Hide Vantrel", "隐藏 Vantrel", "Masquer Vantrel", "Vantrel を隠す"}},
    {MenuText::Quit, {"Quit Vantrel", "退出 Vantrel", "Quitter Vantrel", "Vantrel を終了"}},
    {MenuText::Undo, {"Undo", "撤销", "Annuler", "取り消す"}},
    {MenuText::Redo, {"Redo", "重做", "Rétablir", "やり直す"}},
    {MenuText::Cut, {"Cut", "剪切", "Couper", "カット"}},
    {MenuText::Copy, {"Copy", "拷贝", "Copier", "コピー"}},
    {MenuText::Paste, {"Paste", "粘贴", "Coller", "ペースト"}},
    {MenuText::SelectAll, {"Select All", "全选", "Tout sélectionner", "すべてを選択"}},
    {MenuText::FullScreen, {"Full Screen", "全屏幕", "Plein écran", "フルスクリーン"}},
    {MenuText::Minimize, {"Minimize", "最小化", "Placer dans le Dock", "しまう"}},
    {MenuText::Zoom, {"Zoom", "缩放", "Réduire/agrandir", "拡大/縮小"}},
};

// Keys must be spelled exactly as in DESKTOP_MENU_ACTIONS, without the "vantrel." prefix; an
// action that has no row here gets an item with an empty label.
constexpr std::pair<std::string_view, Variants> ACTION_LABELS[] = {
    {"new-document", {"New Document", "新建文档", "Nouveau document", "新規ドキュメント"}},
    {"save-document", {"Save Document", "保存文档", "Enregistrer le document", "ドキュメントを保存"}},
    {"close-document", {"Close Document", "关闭文档", "Fermer le document", "ドキュメントを閉じる"}},
    {"export-markdown", {"Markdown (.md)", "Markdown (.md)", "Markdown (.md)", "Markdown (.md)"}},
    {"export-html", {"Web Page (.html)", "网页 (.html)", "Page web (.html)", "ウェブページ (.html)"}},
    {"export-docx", {"Word (.docx)", "Word (.docx)", "Word (.docx)", "Word (.docx)"}},
    {"export-pdf", {"PDF", "PDF", "PDF", "PDF"}},
    {"export-media",
     {"Publishing Platforms…", "导出到自媒体…", "Plateformes de publication…", "投稿プラットフォーム…"}},
    {"share-document", {"Share Document…", "分享文档…", "Partager le document…", "ドキュメントを共有…"}},
    {"quick-open",
     {"Quick Open Document…", "快速打开文档…", "Ouvrir rapidement un document…",
      "ドキュメントをすばやく開く…"}},
    {"find-in-document",
     {"Find in Document…", "在文档中查找…", "Rechercher dans le document…", "ドキュメント内を検索…"}},
    {"replace-in-document",
     {"Replace in Document…", "在文档中替换…", "Remplacer dans le document…", "ドキュメント内を置換…"}},
    {"search-all-documents",
     {"Search All Documents…", "搜索全部文档…", "Rechercher dans tous les documents…",
      "すべてのドキュメントを検索…"}},
    {"previous-document", {"Previous Document", "上一个文档", "Document précédent", "前のドキュメント"}},
    {"next-document", {"Next Document", "下一个文档", "Document suivant", "次のドキュメント"}},
    {"toggle-documents-panel",
     {"Toggle Document Sidebar", "显示或隐藏文档栏", "Afficher ou masquer les documents",
      "ドキュメント欄を表示／非表示"}},
    {"toggle-outline-panel",
     {"Toggle Outline", "显示或隐藏大纲", "Afficher ou masquer le plan", "アウトラインを表示／非表示"}},
    {"ai-optimize", {"Vux AI…", "Vux AI…", "Vux AI…", "Vux AI…"}},
    {"version-history", {"Version History…", "版本历史…", "Historique des versions…", "バージョン履歴…"}},
    {"open-documentation",
     {"Vantrel Documentation", "Vantrel 文档中心", "Documentation Vantrel", "Vantrel ドキュメント"}},
    {"show-keyboard-shortcuts",
     {"Keyboard Shortcuts…", "键盘快捷键…", "Raccourcis clavier…", "キーボードショートカット…"}},
    {"check-updates",
     {"Check for Updates…", "检查更新…", "Rechercher des mises à jour…", "アップデートを確認…"}},
};

} // namespace

// Only the exact lower-case codes match, so "EN" and "en-US" fail. For "de" the error is
// "unsupported_desktop_menu_locale:de".
Result<MenuLocale> parse_menu_locale(std::string_view text) {
    if (text == "en")
        return MenuLocale::English;
    if (text == "zh")
        return MenuLocale::Chinese;
    if (text == "fr")
        return MenuLocale::French;
    if (text == "ja")
        return MenuLocale::Japanese;
    return fail("unsupported_desktop_menu_locale:" + std::string(text));
}

std::string_view menu_text(MenuText text, MenuLocale locale) {
    for (const auto& [key, variants] : MENU_TEXTS) {
        // For CloseWindow in French the index is 2, which gives "Fermer la fenêtre". The view
        // refers to a string literal and stays valid for the whole run.
        if (key == text)
            return variants[static_cast<std::size_t>(locale)];
    }
    return {};
}

// Expects the bare action: "quick-open" finds its row, "vantrel.quick-open" gives an empty view.
std::string_view label_for_action(std::string_view action, MenuLocale locale) {
    for (const auto& [key, variants] : ACTION_LABELS) {
        if (key == action)
            return variants[static_cast<std::size_t>(locale)];
    }
    return {};
}

} // namespace vt::menu

namespace vt::menu {

std::string replace_existing_file_question(std::string_view file_name, MenuLocale locale) {
    // Copied into a string because the concatenations below need one; a string_view does not join
    // with a literal through +.
    const std::string name(file_name);
    switch (locale) {
    case MenuLocale::Chinese:
        return "“" + name + "”已存在。要替换它吗？";
    case MenuLocale::French:
        return "« " + name + " » existe déjà. Voulez-vous le remplacer ?";
    case MenuLocale::Japanese:
        return "“" + name + "”はすでに存在します。置き換えますか？";
    // English leaves the switch for the return below, which also covers a value outside the four,
    // so the function returns a text on every path.
    case MenuLocale::English:
        break;
    }
    return "“" + name + "” already exists. Do you want to replace it?";
}

} // namespace vt::menu

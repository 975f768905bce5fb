/*
 * Builds the desktop menu as plain data, without a host, and checks its identifiers, accelerators,
 * labels and enabled flags. The helpers flatten the nested entries by a recursive walk, so the
 * tests can count, look up or list items wherever they sit in the tree. Labels are compared in
 * walk order, which makes the order of the menus part of what is checked.
 */
#include "lib/menu_actions.hpp"
#include "lib/menu_model.hpp"

#include <gtest/gtest.h>

#include <map>

namespace vt::menu {
namespace {

// Visits a parent before its children and siblings in order, so collected lists read as the menu
// does from top to bottom.
void walk(const std::vector<MenuEntry>& entries, const std::function<void(const MenuEntry&)>& visit) {
    for (const auto& entry : entries) {
        visit(entry);
        walk(entry.children, visit);
    }
}

// The walk does not stop at a match, so the last entry with the identifier wins. The pointer
// refers into the model and is valid only as long as the model is.
const MenuEntry* find(const MenuModel& model, const std::string& id) {
    const MenuEntry* found = nullptr;
    walk(model.menus, [&](const MenuEntry& entry) {
        if (entry.id == id)
            found = &entry;
    });
    return found;
}

TEST(MenuModel, every_action_has_exactly_one_item_and_only_five_own_accelerators) {
    const MenuModel model = build_desktop_menu(MenuLocale::English, {});
    // Counts instead of collecting a set, so that an identifier used twice shows up as 2.
    std::map<std::string, int> seen;
    std::map<std::string, std::string> accelerators;
    walk(model.menus, [&](const MenuEntry& entry) {
        if (entry.kind == MenuEntry::Kind::Item) {
            ++seen[entry.id];
            if (entry.accelerator)
                accelerators[entry.id] = *entry.accelerator;
        }
        // The range depends on the declaration order of StandardItem: the editing items have to
        // stay between Undo and SelectAll for this check to cover them.
        if (entry.kind == MenuEntry::Kind::Standard && entry.standard >= StandardItem::Undo &&
            entry.standard <= StandardItem::SelectAll) {
            EXPECT_FALSE(entry.accelerator) << entry.label << " would take a key from the editor";
        }
    });
    // Indexing inserts a zero for an absent action, so a missing item fails here with 0 instead of
    // 1.
    for (auto action : DESKTOP_MENU_ACTIONS)
        EXPECT_EQ(seen["vantrel." + std::string(action)], 1) << action;
    EXPECT_EQ(seen["vantrel.close-window"], 1);
    // The total also catches an item added under an identifier that the checks above do not ask
    // for.
    EXPECT_EQ(seen.size(), 23u);

    const std::map<std::string, std::string> expected = {
        {"vantrel.save-document", "CmdOrCtrl+S"},
        {"vantrel.quick-open", "CmdOrCtrl+P"},
        {"vantrel.find-in-document", "CmdOrCtrl+F"},
        {"vantrel.replace-in-document", "CmdOrCtrl+R"},
        {"vantrel.search-all-documents", "CmdOrCtrl+Shift+F"},
    };
    // Comparing whole maps fails on an extra accelerator as well as on a missing or changed one.
    EXPECT_EQ(accelerators, expected);
}

TEST(MenuModel, bar_order_and_titles_follow_the_locale) {
    const MenuModel en = build_desktop_menu(MenuLocale::English, {});
    const MenuModel fr = build_desktop_menu(MenuLocale::French, {});
    std::vector<std::string> en_titles, fr_titles;
    for (const auto& menu : en.menus)
        en_titles.push_back(menu.label);
    for (const auto& menu : fr.menus)
        fr_titles.push_back(menu.label);
    EXPECT_EQ(en_titles, (std::vector<std::string>{"Vantrel", "File", "Edit", "View", "Navigate", "Tools",
                                                   "Window", "Help"}));
    EXPECT_EQ(fr_titles, (std::vector<std::string>{"Vantrel", "Fichier", "Édition", "Affichage", "Navigation",
                                                   "Outils", "Fenêtre", "Aide"}));
    // Samples below the bar: a submenu, an own item, and a label that stays "PDF" in French.
    EXPECT_EQ(find(fr, "vantrel.export-document")->label, "Exporter le document");
    EXPECT_EQ(find(fr, "vantrel.close-window")->label, "Fermer la fenêtre");
    EXPECT_EQ(find(fr, "vantrel.export-pdf")->label, "PDF");
}

// Standard items are compared by label and position, so moving one changes the expected lists
// below.
std::vector<std::string> standard_labels(const MenuModel& model) {
    std::vector<std::string> labels;
    walk(model.menus, [&](const MenuEntry& entry) {
        if (entry.kind == MenuEntry::Kind::Standard)
            labels.push_back(entry.label);
    });
    return labels;
}

// The standard items come from the same table: no locale leaves them in
// English while the rest of the bar is translated.
TEST(MenuModel, standard_items_follow_the_locale_too) {
    EXPECT_EQ(standard_labels(build_desktop_menu(MenuLocale::English, {})),
              (std::vector<std::string>{"About Vantrel", "Hide Vantrel", "Quit Vantrel", "Undo", "Redo", "Cut",
                                        "Copy", "Paste", "Select All", "Full Screen", "Minimize", "Zoom"}));
    EXPECT_EQ(standard_labels(build_desktop_menu(MenuLocale::Japanese, {})),
              (std::vector<std::string>{"Vantrel について", "Vantrel を隠す", "Vantrel を終了", "取り消す",
                                        "やり直す", "カット", "コピー", "ペースト", "すべてを選択",
                                        "フルスクリーン", "しまう", "拡大/縮小"}));
    // English is the reference. Sizes are compared first, so that the index is valid in both lists
    // and each label is held against its own counterpart.
    const auto english = standard_labels(build_desktop_menu(MenuLocale::English, {}));
    for (auto locale : {MenuLocale::Chinese, MenuLocale::French}) {
        const auto labels = standard_labels(build_desktop_menu(locale, {}));
        ASSERT_EQ(labels.size(), english.size());
        for (std::size_t i = 0; i < labels.size(); ++i)
            EXPECT_NE(labels[i], english[i]) << static_cast<int>(locale);
    }
}

// The submenu has no switch of its own in the request: it is enabled when an export action is. Its
// other items must stay disabled, or opening it would offer exports the page did not allow.
TEST(MenuModel, only_export_pdf_enables_the_submenu_with_only_pdf) {
    const MenuModel model = build_desktop_menu(MenuLocale::English, {"export-pdf"});
    const MenuEntry* submenu = find(model, "vantrel.export-document");
    ASSERT_NE(submenu, nullptr);
    EXPECT_TRUE(submenu->enabled);
    for (const auto& child : submenu->children) {
        // Only own items correspond to actions, so other kinds of entry are left out of the
        // comparison.
        if (child.kind != MenuEntry::Kind::Item)
            continue;
        EXPECT_EQ(child.enabled, child.id == "vantrel.export-pdf") << child.id;
    }
    // Closing the window is not an action in the enabled set and stays available whatever the set
    // holds.
    EXPECT_TRUE(find(model, "vantrel.close-window")->enabled);
    // An enabled action outside the submenu must not open it. The temporary model lives until the
    // end of this full expression, so the pointer from find() is still valid when it is read.
    EXPECT_FALSE(find(build_desktop_menu(MenuLocale::English, {"share-document"}), "vantrel.export-document")
                     ->enabled);
}

} // namespace
} // namespace vt::menu

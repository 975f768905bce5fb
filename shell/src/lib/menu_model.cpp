/*
 * Describes the desktop menu as plain data and finds its items again in an installed menu.
 * build_desktop_menu makes a tree of MenuEntry values from a locale and a set of enabled actions,
 * without touching a toolkit. collect_desktop_menu_entries goes the other way: it walks MenuNode
 * objects and maps action names back to nodes. The two meet in the identifiers, so the prefix and
 * the export submenu's identifier must be the same on both sides.
 */
#include "lib/menu_model.hpp"

#include "lib/menu_actions.hpp"

#include <utility>

namespace vt::menu {
namespace {

MenuEntry separator() {
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::Separator;
    return entry;
}

// Sets no identifier: the StandardItem value, not an id, tells the host what an activation does.
MenuEntry standard(StandardItem item, std::string_view label,
                   std::optional<std::string> accelerator = std::nullopt) {
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::Standard;
    entry.standard = item;
    entry.label = std::string(label);
    entry.accelerator = std::move(accelerator);
    return entry;
}

MenuEntry submenu(std::string id, std::string_view label, std::vector<MenuEntry> children,
                  bool enabled = true) {
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::Submenu;
    entry.id = std::move(id);
    entry.label = std::string(label);
    entry.enabled = enabled;
    entry.children = std::move(children);
    return entry;
}

} // namespace

bool desktop_export_enabled(const EnabledSet& enabled) {
    for (const auto& action : enabled) {
        // rfind with position 0 can match only at the start, so this is a prefix test. A set
        // holding just "export-pdf" gives true; one holding just "save-document", or an empty one,
        // gives false.
        if (action.rfind("export-", 0) == 0)
            return true;
    }
    return false;
}

// The set holds bare actions while the entry's identifier carries the prefix: "quick-open" becomes
// "vantrel.quick-open" and is enabled only if "quick-open" is in the set.
MenuEntry desktop_menu_item(std::string_view action, std::string_view label,
                            std::optional<std::string> accelerator, const EnabledSet& enabled) {
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::Item;
    entry.id = std::string(MENU_ID_PREFIX) + std::string(action);
    entry.label = std::string(label);
    entry.accelerator = std::move(accelerator);
    entry.enabled = enabled.count(std::string(action)) > 0;
    return entry;
}

MenuModel build_desktop_menu(MenuLocale locale, const EnabledSet& enabled) {
    auto item = [&](std::string_view action, std::optional<std::string> accelerator = std::nullopt) {
        return desktop_menu_item(action, label_for_action(action, locale), std::move(accelerator), enabled);
    };
    auto title = [&](MenuText text) { return menu_text(text, locale); };

    // Built by hand because closing the window is not one of the desktop actions: its label comes
    // from the MenuText table and its enabled flag does not depend on the set.
    MenuEntry close_window;
    close_window.kind = MenuEntry::Kind::Item;
    close_window.id = std::string(CLOSE_WINDOW_ID);
    close_window.label = std::string(title(MenuText::CloseWindow));

    MenuModel model;
    // Top-level menus have empty identifiers. The export submenu has one because its own enabled
    // state follows from its children's actions, so it has to be found again later.
    model.menus = {
        submenu("", "Vantrel",
                {standard(StandardItem::About, title(MenuText::About)), separator(),
                 standard(StandardItem::Hide, title(MenuText::Hide)), separator(),
                 standard(StandardItem::Quit, title(MenuText::Quit), "CmdOrCtrl+Q")}),
        submenu("", title(MenuText::FileMenu),
                {item("new-document"), item("save-document", "CmdOrCtrl+S"), item("close-document"),
                 separator(),
                 submenu(std::string(EXPORT_SUBMENU_ID), title(MenuText::ExportDocumentMenu),
                         {item("export-markdown"), item("export-html"), item("export-docx"),
                          item("export-pdf"), separator(), item("export-media")},
                         desktop_export_enabled(enabled)),
                 item("share-document")}),
        // The editor owns these keys, so the standard edit items carry none.
        submenu("", title(MenuText::EditMenu),
                {standard(StandardItem::Undo, title(MenuText::Undo)), standard(StandardItem::Redo, title(MenuText::Redo)), separator(),
                 standard(StandardItem::Cut, title(MenuText::Cut)), standard(StandardItem::Copy, title(MenuText::Copy)),
                 standard(StandardItem::Paste, title(MenuText::Paste)), standard(StandardItem::SelectAll, title(MenuText::SelectAll))}),
        submenu("", title(MenuText::ViewMenu),
                {item("toggle-documents-panel"), item("toggle-outline-panel"), separator(),
                 standard(StandardItem::FullScreen, title(MenuText::FullScreen), "F11")}),
        submenu("", title(MenuText::NavigateMenu),
                {item("quick-open", "CmdOrCtrl+P"), item("find-in-document", "CmdOrCtrl+F"),
                 item("replace-in-document", "CmdOrCtrl+R"),
                 item("search-all-documents", "CmdOrCtrl+Shift+F"), separator(), item("previous-document"),
                 item("next-document")}),
        submenu("", title(MenuText::ToolsMenu),
                {item("ai-optimize"), item("version-history"), separator(), item("check-updates")}),
        submenu("", title(MenuText::WindowMenu),
                {standard(StandardItem::Minimize, title(MenuText::Minimize)), standard(StandardItem::Zoom, title(MenuText::Zoom)),
                 separator(), close_window}),
        submenu("", title(MenuText::HelpMenu), {item("open-documentation"), item("show-keyboard-shortcuts")}),
    };
    return model;
}

// Adds to the caller's map and sets export_submenu only when that submenu is met, so the caller
// must initialise both. After a failure they keep what was collected up to that point.
Result<void> collect_desktop_menu_entries(const std::vector<MenuNode*>& entries,
                                          std::map<std::string, MenuNode*>& items,
                                          MenuNode*& export_submenu) {
    for (MenuNode* node : entries) {
        const std::string id = node->id();
        if (node->is_submenu()) {
            if (id == EXPORT_SUBMENU_ID)
                export_submenu = node;
            auto children = node->children();
            if (!children)
                return fail(children.error());
            // The same map and pointer go down the recursion, so items at every depth end up in
            // one flat map.
            if (auto walked = collect_desktop_menu_entries(*children, items, export_submenu); !walked)
                return walked;
            continue;
        }
        // Skips entries without the prefix, such as standard items with their empty identifier.
        // "vantrel.save-document" passes, and cutting the 8 characters of the prefix leaves
        // "save-document".
        if (id.rfind(MENU_ID_PREFIX, 0) != 0)
            continue;
        const std::string action = id.substr(MENU_ID_PREFIX.size());
        // The prefix alone is not enough: "vantrel.close-window" has it, but "close-window" is not
        // an action, so that item stays out of the map.
        if (is_desktop_menu_action(action))
            items[action] = node;
    }
    return {};
}

} // namespace vt::menu

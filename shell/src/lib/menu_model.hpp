#pragma once

// The native menu as plain data, and the walk over an installed menu that the
// enabled-set command relies on. Nothing here touches a toolkit: a platform
// backend turns a MenuModel into real widgets and exposes them as MenuNodes.

#include "common/result.hpp"
#include "lib/menu_labels.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vt::menu {

// The platform's predefined items that have a counterpart here. Services,
// Hide Others and Show All have none on this desktop and are left out.
enum class StandardItem {
    About,
    Hide,
    Quit,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    FullScreen,
    Minimize,
    Zoom
};

struct MenuEntry {
    enum class Kind { Item, Standard, Separator, Submenu };

    Kind kind = Kind::Item;
    std::string id; // "vantrel." + action for own items; empty where there is none
    std::string label;
    std::optional<std::string> accelerator; // "CmdOrCtrl+S" form
    bool enabled = true;
    StandardItem standard = StandardItem::About;
    std::vector<MenuEntry> children;
};

struct MenuModel {
    std::vector<MenuEntry> menus; // the bar, each a Submenu entry
};

using EnabledSet = std::set<std::string>;

bool desktop_export_enabled(const EnabledSet& enabled);

MenuEntry desktop_menu_item(std::string_view action, std::string_view label,
                            std::optional<std::string> accelerator, const EnabledSet& enabled);

MenuModel build_desktop_menu(MenuLocale locale, const EnabledSet& enabled);

// One entry of an installed menu, as a platform backend exposes it.
class MenuNode {
  public:
    virtual ~MenuNode() = default;
    virtual std::string id() const = 0;
    virtual bool is_submenu() const = 0;
    virtual Result<std::vector<MenuNode*>> children() = 0;
    virtual Result<void> set_enabled(bool enabled) = 0;
};

// Walks depth-first through every submenu: the export submenu goes into the
// slot, own items of the 22 actions into the map, everything else is skipped.
Result<void> collect_desktop_menu_entries(const std::vector<MenuNode*>& entries,
                                          std::map<std::string, MenuNode*>& items, MenuNode*& export_submenu);

} // namespace vt::menu

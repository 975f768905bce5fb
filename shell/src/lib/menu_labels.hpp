#pragma once

// The menu's texts in its four languages. Labels are data: one table, chosen
// by locale, so that a language change is a rebuild and nothing else.

#include "common/result.hpp"

#include <string>
#include <string_view>

namespace vt::menu {

enum class MenuLocale { English = 0, Chinese = 1, French = 2, Japanese = 3 };

// "en", "zh", "fr", "ja"; anything else fails with
// "unsupported_desktop_menu_locale:" + the text.
Result<MenuLocale> parse_menu_locale(std::string_view text);

// Every localised text of the menu. The own items' texts are keyed by their
// action id and looked up through label_for_action.
enum class MenuText {
    FileMenu,
    EditMenu,
    ViewMenu,
    NavigateMenu,
    ToolsMenu,
    WindowMenu,
    HelpMenu,
    ExportDocumentMenu,
    CloseWindow,
    // The standard items, in the same four languages so that the bar is
    // never half translated.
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
    Zoom,
};

std::string_view menu_text(MenuText text, MenuLocale locale);

// The label of one of the 22 actions; empty for an unknown action.
std::string_view label_for_action(std::string_view action, MenuLocale locale);

} // namespace vt::menu

namespace vt::menu {

// The question asked before a save replaces a file that the save dialog did
// not show (its name gained the filter's extension after the choice).
std::string replace_existing_file_question(std::string_view file_name, MenuLocale locale);

} // namespace vt::menu

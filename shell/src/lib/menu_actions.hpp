#pragma once

// The 22 actions of the native menu, in menu order. The page knows the same
// list; the shell walks it in this order when it applies an enabled set.

#include <array>
#include <string_view>

namespace vt::menu {

inline constexpr std::array<std::string_view, 22> DESKTOP_MENU_ACTIONS = {
    "new-document",
    "save-document",
    "close-document",
    "export-markdown",
    "export-html",
    "export-docx",
    "export-pdf",
    "export-media",
    "share-document",
    "quick-open",
    "find-in-document",
    "replace-in-document",
    "search-all-documents",
    "previous-document",
    "next-document",
    "toggle-documents-panel",
    "toggle-outline-panel",
    "ai-optimize",
    "version-history",
    "open-documentation",
    "show-keyboard-shortcuts",
    "check-updates",
};

inline constexpr std::string_view MENU_ID_PREFIX = "vantrel.";
inline constexpr std::string_view EXPORT_SUBMENU_ID = "vantrel.export-document";
inline constexpr std::string_view CLOSE_WINDOW_ID = "vantrel.close-window";
inline constexpr std::string_view MENU_ACTION_EVENT = "vantrel:desktop-menu-action";

bool is_desktop_menu_action(std::string_view value);

} // namespace vt::menu

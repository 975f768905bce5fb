/*
 * Tests for an exact match in DESKTOP_MENU_ACTIONS; the identifier prefix must already be removed.
 */
#include "lib/menu_actions.hpp"

#include <algorithm>

namespace vt::menu {

bool is_desktop_menu_action(std::string_view value) {
    return std::find(DESKTOP_MENU_ACTIONS.begin(), DESKTOP_MENU_ACTIONS.end(), value) !=
           DESKTOP_MENU_ACTIONS.end();
}

} // namespace vt::menu

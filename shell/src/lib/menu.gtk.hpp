#pragma once

// The native menu as a GtkMenuBar above the web view of window "main".

#include "common/ipc.hpp"
#include "framework/app.hpp"
#include "lib/menu_state.hpp"

#include <functional>
#include <memory>
#include <string_view>

namespace vt::menu {

class GtkMenuHost final : public MenuHost {
  public:
    // on_item receives the identifier of every activated own item.
    GtkMenuHost(App& app, std::function<void(std::string_view id)> on_item);
    ~GtkMenuHost() override;

    Result<void> install(const MenuModel& model) override;
    MenuNode* application_menu() override;

    // Activates the item with this identifier as a click would; false when
    // there is none. For the development builds' test hook.
    bool activate(std::string_view id);
    // Presses an accelerator ("CmdOrCtrl+S") on window "main" as the window's
    // key handling does before the web view sees the key; true when an item
    // took it. For the same test hook.
    bool press_accelerator(const std::string& accelerator);
    // {"titles": [...], "items": {id: {"label", "enabled"}}} of the installed bar.
    Json describe() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The installed bar and its settings, kept as the application's managed
// state for the menu commands.
struct InstalledDesktopMenu {
    std::shared_ptr<DesktopMenuState> state;
    std::shared_ptr<GtkMenuHost> host;
};

// Builds the menu in English with the start actions enabled, installs it
// above the web view, keeps it and its settings as the application's managed
// state and sends item clicks to the menu-event handler. Main thread only.
Result<std::shared_ptr<GtkMenuHost>> install_desktop_menu(App& app);

// The two menu commands against the application's installed menu; before it
// exists they fail with "desktop_menu_missing".
Result<Json> desktop_set_menu_locale_command(App& app, const std::string& locale);
Result<Json> desktop_set_menu_enabled_command(App& app, const std::vector<std::string>& enabled_actions);

// The menu's language, for the shell's own native questions; English before
// the menu exists.
MenuLocale current_menu_locale(App& app);

// Development builds only: window.__VANTREL_TEST_MENU__ with activate(id),
// press(accelerator) and describe(), so end-to-end tests can reach the native bar.
void install_menu_test_hook(App& app, std::shared_ptr<GtkMenuHost> host);

} // namespace vt::menu

#pragma once

// The menu's settings held for the life of the process, the two commands that
// change them, and the handler of menu clicks.

#include "common/ipc.hpp"
#include "common/result.hpp"
#include "lib/menu_labels.hpp"
#include "lib/menu_model.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::menu {

struct DesktopMenuSettings {
    EnabledSet enabled;
    MenuLocale locale = MenuLocale::English;
};

// English with the three actions that make sense before the page reports.
DesktopMenuSettings initial_desktop_menu_settings();

// Where the commands find the application menu. A platform backend builds the
// widgets; tests use an in-memory one.
class MenuHost {
  public:
    virtual ~MenuHost() = default;
    // Builds the model and installs it in place of the current menu.
    virtual Result<void> install(const MenuModel& model) = 0;
    // The installed menu, whose children are the bar's menus; null when none.
    virtual MenuNode* application_menu() = 0;
};

// The settings behind a mutex. A holder that throws leaves the lock unusable,
// so later commands answer their lock error instead of trusting half-done
// state.
class DesktopMenuState {
  public:
    explicit DesktopMenuState(DesktopMenuSettings settings) : m_settings(std::move(settings)) {}

    template <typename F>
    auto with_lock(F&& body) -> std::optional<decltype(body(std::declval<DesktopMenuSettings&>()))> {
        std::lock_guard lock(m_mutex);
        if (m_poisoned)
            return std::nullopt;
        try {
            return body(m_settings);
        } catch (...) {
            m_poisoned = true;
            throw;
        }
    }

  private:
    std::mutex m_mutex;
    bool m_poisoned = false;
    DesktopMenuSettings m_settings;
};

// true when the menu was rebuilt, false when the locale was already current.
Result<bool> desktop_set_menu_locale(DesktopMenuState& state, MenuHost& host, std::string_view locale);

// true when the set changed and was applied, false when it equals the stored one.
Result<bool> desktop_set_menu_enabled(DesktopMenuState& state, MenuHost& host,
                                      const std::vector<std::string>& enabled_actions);

// "vantrel.close-window" closes "main"; other own identifiers go to the page.
void handle_desktop_menu_event(std::string_view id, const std::function<void()>& close_main_window,
                               EventSink& events);

} // namespace vt::menu

/*
 * Keeps the stored menu settings and the installed native menu in step. Both setters check their
 * argument first, then compare, change the menu through the host and store the new value inside
 * one with_lock call, so two commands can't mix their steps. The stored value changes only after
 * the host has succeeded, so a failed request can be repeated. Clicks take a separate path that
 * reads no settings.
 */
#include "lib/menu_state.hpp"

#include "lib/menu_actions.hpp"

namespace vt::menu {
namespace {

// Runs under the caller's state lock. It can stop halfway: if the third action has no item, the
// first two are already switched, so the caller has to roll back.
Result<void> apply_enabled_set(MenuHost& host, const EnabledSet& enabled) {
    MenuNode* menu = host.application_menu();
    if (menu == nullptr)
        return fail("desktop_menu_missing");
    auto bar = menu->children();
    if (!bar)
        return fail(bar.error());

    std::map<std::string, MenuNode*> items;
    MenuNode* export_submenu = nullptr;
    if (auto collected = collect_desktop_menu_entries(*bar, items, export_submenu); !collected)
        return collected;

    // Walks the known actions, not the requested ones, so an action left out of the set is
    // switched off.
    for (std::string_view action : DESKTOP_MENU_ACTIONS) {
        auto found = items.find(std::string(action));
        if (found == items.end())
            return fail("desktop_menu_item_missing:" + std::string(action));
        if (auto set = found->second->set_enabled(enabled.count(std::string(action)) > 0); !set)
            return set;
    }
    if (export_submenu == nullptr)
        return fail("desktop_export_submenu_missing");
    return export_submenu->set_enabled(desktop_export_enabled(enabled));
}

} // namespace

DesktopMenuSettings initial_desktop_menu_settings() {
    return {{"check-updates", "open-documentation", "show-keyboard-shortcuts"}, MenuLocale::English};
}

Result<bool> desktop_set_menu_locale(DesktopMenuState& state, MenuHost& host, std::string_view locale) {
    auto parsed = parse_menu_locale(locale);
    if (!parsed)
        return fail(parsed.error());

    auto outcome = state.with_lock([&](DesktopMenuSettings& settings) -> Result<bool> {
        if (settings.locale == *parsed)
            return false;
        // The rebuild takes the stored enabled set along, so a change of language doesn't reset
        // which items are usable.
        if (auto installed = host.install(build_desktop_menu(*parsed, settings.enabled)); !installed) {
            return fail(installed.error());
        }
        settings.locale = *parsed;
        return true;
    });
    // Empty means the state is poisoned and the body never ran; the body's own failure sits in the
    // inner Result and is returned below.
    if (!outcome)
        return fail("desktop_menu_locale_lock_failed");
    return std::move(*outcome);
}

Result<bool> desktop_set_menu_enabled(DesktopMenuState& state, MenuHost& host,
                                      const std::vector<std::string>& enabled_actions) {
    // A set drops order and repeats, so the same actions listed twice or in another order still
    // equal the stored set.
    EnabledSet requested;
    for (const auto& action : enabled_actions) {
        if (!is_desktop_menu_action(action))
            return fail("unsupported_desktop_menu_action:" + action);
        requested.insert(action);
    }

    auto outcome = state.with_lock([&](DesktopMenuSettings& settings) -> Result<bool> {
        if (settings.enabled == requested)
            return false;
        if (auto applied = apply_enabled_set(host, requested); !applied) {
            // Items switched before the failure would otherwise disagree with
            // the stored set, and a later request for that set would answer
            // false without ever repairing them.
            (void)apply_enabled_set(host, settings.enabled);
            return fail(applied.error());
        }
        settings.enabled = std::move(requested);
        return true;
    });
    if (!outcome)
        return fail("desktop_menu_enabled_lock_failed");
    return std::move(*outcome);
}

void handle_desktop_menu_event(std::string_view id, const std::function<void()>& close_main_window,
                               EventSink& events) {
    if (id.size() < MENU_ID_PREFIX.size() || id.substr(0, MENU_ID_PREFIX.size()) != MENU_ID_PREFIX)
        return;
    // Tested before the emit, so the page never receives this one. Other own ids lose their
    // prefix: "vantrel.check-updates" is emitted as "check-updates".
    if (id == CLOSE_WINDOW_ID) {
        close_main_window();
        return;
    }
    events.emit(std::string(MENU_ACTION_EVENT), Json(std::string(id.substr(MENU_ID_PREFIX.size()))));
}

} // namespace vt::menu

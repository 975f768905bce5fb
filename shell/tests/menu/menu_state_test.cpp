/*
 * Runs the locale and enabled-set commands against an in-memory menu and checks that the answer,
 * the stored settings and the installed items agree. The commands answer true for a change, false
 * when nothing had to change, and an error otherwise; after an error the stored settings must be
 * as before. The fixture installs the menu first, because the enabled-set command needs one to
 * update. The last tests cover a missing menu, an unusable lock and the routing of menu events.
 */
#include "fake_menu_host.hpp"
#include "lib/menu_actions.hpp"
#include "lib/menu_state.hpp"

#include <gtest/gtest.h>

namespace vt::menu {
namespace {

using testing::FakeMenuHost;

// Keeps the events in order, so a test can check how many were sent as well as their name and
// payload.
struct RecordingSink final : EventSink {
    std::vector<std::pair<std::string, Json>> emitted;
    void emit(const std::string& event, const Json& payload) override {
        emitted.emplace_back(event, payload);
    }
};

class MenuCommands : public ::testing::Test {
  protected:
    // Installs with the same enabled set the state starts from, so menu and state agree before the
    // first command.
    void SetUp() override {
        ASSERT_TRUE(
            host.install(build_desktop_menu(MenuLocale::English, initial_desktop_menu_settings().enabled)));
    }

    // Copies the settings out under the lock; the dereference relies on the lock being usable.
    DesktopMenuSettings stored() {
        return *state.with_lock([](DesktopMenuSettings& settings) { return settings; });
    }

    // Every own item's enabled state must agree with the stored set.
    void expect_items_match(const EnabledSet& enabled) {
        // An action without an installed item gives an empty optional, which equals neither true
        // nor false, so missing items fail as well.
        for (auto action : DESKTOP_MENU_ACTIONS) {
            EXPECT_EQ(host.enabled("vantrel." + std::string(action)), enabled.count(std::string(action)) > 0)
                << action;
        }
        // The submenu is not an action itself; its state is derived from the export actions in the
        // set.
        EXPECT_EQ(host.enabled("vantrel.export-document"), desktop_export_enabled(enabled));
    }

    FakeMenuHost host;
    DesktopMenuState state{initial_desktop_menu_settings()};
};

TEST_F(MenuCommands, the_current_locale_answers_false_without_rebuilding) {
    // SetUp has already installed once, so the count is compared with its value here and not with
    // zero.
    const int installs = host.installs;
    EXPECT_EQ(desktop_set_menu_locale(state, host, "en").value(), false);
    EXPECT_EQ(host.installs, installs);
}

// A locale change installs a new menu, so the enabled states have to be carried over from the
// stored set; otherwise the new items would lose them.
TEST_F(MenuCommands, switching_to_japanese_relabels_and_keeps_enabled_states) {
    ASSERT_TRUE(desktop_set_menu_enabled(state, host, {"export-pdf", "quick-open"}).value());
    EXPECT_EQ(desktop_set_menu_locale(state, host, "ja").value(), true);
    EXPECT_EQ(stored().locale, MenuLocale::Japanese);
    // Index 0 is the application's own menu, so 1 is the File menu.
    EXPECT_EQ(host.menu_title(1), "ファイル");
    EXPECT_EQ(host.label("vantrel.quick-open"), "ドキュメントをすばやく開く…");
    expect_items_match({"export-pdf", "quick-open"});
}

TEST_F(MenuCommands, locale_failures_keep_the_stored_locale) {
    auto unsupported = desktop_set_menu_locale(state, host, "de");
    ASSERT_FALSE(unsupported);
    EXPECT_EQ(unsupported.error(), "unsupported_desktop_menu_locale:de");

    // The locale is supported this time and the host refuses the menu. The stored locale must
    // still match the English menu left on screen.
    host.fail_install = true;
    auto refused = desktop_set_menu_locale(state, host, "zh");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "menu install refused");
    EXPECT_EQ(stored().locale, MenuLocale::English);
}

TEST_F(MenuCommands, the_same_set_in_any_order_or_with_duplicates_answers_false) {
    // These three actions are the initial set. Requests are compared as sets, so neither the order
    // nor the repeated entries in the second one count as a change.
    const std::vector<std::vector<std::string>> same_sets = {
        {"show-keyboard-shortcuts", "check-updates", "open-documentation"},
        {"check-updates", "open-documentation", "check-updates", "show-keyboard-shortcuts",
         "open-documentation"},
    };
    for (const auto& request : same_sets)
        EXPECT_EQ(desktop_set_menu_enabled(state, host, request).value(), false);
}

TEST_F(MenuCommands, only_export_pdf_enables_the_submenu_and_only_pdf) {
    EXPECT_EQ(desktop_set_menu_enabled(state, host, {"export-pdf"}).value(), true);
    expect_items_match({"export-pdf"});
    EXPECT_EQ(host.enabled("vantrel.export-document"), true);
    EXPECT_EQ(host.enabled("vantrel.close-window"), true);

    // A request replaces the set and does not add to it: export-pdf is gone now, and the submenu
    // is disabled with it.
    EXPECT_EQ(desktop_set_menu_enabled(state, host, {"new-document"}).value(), true);
    EXPECT_EQ(host.enabled("vantrel.export-document"), false);
}

TEST_F(MenuCommands, an_unknown_action_fails_before_anything_changes) {
    // The valid action comes first on purpose: it must not be applied before the unknown one is
    // found.
    auto result = desktop_set_menu_enabled(state, host, {"export-pdf", "print-document"});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "unsupported_desktop_menu_action:print-document");
    EXPECT_EQ(stored().enabled, initial_desktop_menu_settings().enabled);
    expect_items_match(initial_desktop_menu_settings().enabled);
}

TEST_F(MenuCommands, a_failure_half_way_puts_the_items_back_to_the_stored_set) {
    const EnabledSet before = initial_desktop_menu_settings().enabled;
    // Numbering restarts here, so updates 0 to 4 succeed and number 5 fails. Restoring the items
    // takes later numbers, which the host accepts.
    host.updates = 0;
    host.fail_update_at = 5; // the sixth item switch fails
    auto result = desktop_set_menu_enabled(state, host,
                                           {"new-document", "save-document", "close-document", "export-pdf"});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "item update refused");
    EXPECT_EQ(stored().enabled, before);

    expect_items_match(before);
    // Asking for the old set is no change, and the next request works normally, so the failure
    // left nothing behind that blocks later updates.
    EXPECT_EQ(desktop_set_menu_enabled(state, host, {before.begin(), before.end()}).value(), false);
    EXPECT_EQ(desktop_set_menu_enabled(state, host, {"new-document"}).value(), true);
    expect_items_match({"new-document"});
}

// No menu was installed, so the host has no application menu to offer.
TEST(MenuCommandErrors, a_missing_menu_is_reported) {
    FakeMenuHost host;
    DesktopMenuState state{initial_desktop_menu_settings()};
    auto result = desktop_set_menu_enabled(state, host, {"new-document"});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "desktop_menu_missing");
}

TEST(MenuCommandErrors, a_lock_left_by_a_failed_holder_is_unusable) {
    FakeMenuHost host;
    DesktopMenuState state{initial_desktop_menu_settings()};
    // The exception reaches the caller and leaves the lock unusable for good, since the settings
    // may be half changed. Both commands then report it, each with its own error.
    EXPECT_THROW(state.with_lock([](DesktopMenuSettings&) -> int { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    EXPECT_EQ(desktop_set_menu_locale(state, host, "fr").error(), "desktop_menu_locale_lock_failed");
    // This host has no menu either, so the error also shows that the lock is checked before the
    // menu.
    EXPECT_EQ(desktop_set_menu_enabled(state, host, {}).error(), "desktop_menu_enabled_lock_failed");
}

// Only identifiers that start with "vantrel." are routed: "vantrel.export-pdf" is sent to the page
// as "export-pdf". The bare "vantrel", and "app.vantrel.quit" with the prefix further in, do
// nothing, and close-window calls the close function without sending an event.
TEST(MenuEvents, identifiers_route_to_the_page_to_close_or_nowhere) {
    struct Case {
        std::string id;
        std::optional<std::string> emitted;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"vantrel.export-pdf", "export-pdf", false},
        {"vantrel.check-updates", "check-updates", false},
        {"vantrel.close-window", std::nullopt, true},
        {"vantrel", std::nullopt, false},
        {"about", std::nullopt, false},
        {"app.vantrel.quit", std::nullopt, false},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        bool closed = false;
        handle_desktop_menu_event(
            c.id, [&] { closed = true; }, sink);
        EXPECT_EQ(closed, c.closes) << c.id;
        if (c.emitted) {
            ASSERT_EQ(sink.emitted.size(), 1u) << c.id;
            EXPECT_EQ(sink.emitted[0].first, "vantrel:desktop-menu-action");
            EXPECT_EQ(sink.emitted[0].second, *c.emitted);
        } else {
            EXPECT_TRUE(sink.emitted.empty()) << c.id;
        }
    }
}

} // namespace
} // namespace vt::menu

/*
 * Turns a MenuModel into a GTK menu bar and connects its items to the application. Installing
 * builds a new bar together with a parallel tree of GtkNode objects, places the bar in the window
 * and only then replaces the old tree; the map from identifier to widget is refilled during that
 * build. A click or an accelerator ends in an item's "activate" signal, which either runs a window
 * or editing operation or passes the identifier to the on_item callback. The free functions keep
 * the host as managed state, run the locale and enabled commands on it, and expose it to page
 * script through a message handler.
 */
#include "lib/menu.gtk.hpp"

#include "common/text.hpp"
#include "framework/gtk.app.hpp"
#include "lib/menu_actions.hpp"

#include <jsc/jsc.h>

#include <map>

namespace vt::menu {
namespace {

// The part after the last '+' is the key and is put in lower case; the parts before it are
// modifiers, and one that is not recognised adds nothing. "CmdOrCtrl+S" gives "<Primary>" on the
// first pass and returns with "s" on the second.
std::string gtk_accelerator(const std::string& accelerator) {
    // "CmdOrCtrl+Shift+F" -> "<Primary><Shift>f"
    std::string result;
    std::size_t start = 0;
    for (;;) {
        // Without a further '+' the position is npos, so the count below is far too large; substr
        // cuts it to the rest of the string, which is the key.
        auto plus = accelerator.find('+', start);
        std::string part = accelerator.substr(start, plus - start);
        if (plus == std::string::npos)
            return result + lower_ascii(part);
        if (part == "CmdOrCtrl" || part == "Ctrl")
            result += "<Primary>";
        else if (part == "Shift")
            result += "<Shift>";
        else if (part == "Alt")
            result += "<Alt>";
        start = plus + 1;
    }
}

// One node per menu entry that is not a separator. A node owns its child nodes but only borrows
// its widget, so the pointers it hands out last until the next install replaces the tree.
class GtkNode final : public MenuNode {
  public:
    GtkNode(GtkWidget* item, std::string id, bool submenu)
        : m_item(item), m_id(std::move(id)), m_submenu(submenu) {}

    std::string id() const override { return m_id; }
    bool is_submenu() const override { return m_submenu; }
    Result<std::vector<MenuNode*>> children() override {
        std::vector<MenuNode*> nodes;
        for (auto& child : m_children)
            nodes.push_back(child.get());
        return nodes;
    }
    Result<void> set_enabled(bool enabled) override {
        if (m_item == nullptr)
            return fail("menu item has no widget");
        // Sensitivity is the single record of the enabled state: GTK consults it for clicks and
        // accelerators, and activate and describe read it too, so nothing else needs updating.
        gtk_widget_set_sensitive(m_item, enabled);
        return {};
    }

    GtkWidget* item() const { return m_item; }
    std::vector<std::unique_ptr<GtkNode>>& nodes() { return m_children; }

  private:
    // Borrowed: the menu shell that the widget was appended to keeps it alive.
    GtkWidget* m_item;
    std::string m_id;
    bool m_submenu;
    std::vector<std::unique_ptr<GtkNode>> m_children;
};

} // namespace

struct GtkMenuHost::Impl {
    App& app;
    std::function<void(std::string_view)> on_item;
    // One group for the life of the host, shared by the submenus. The host holds its own
    // reference, which the destructor gives up.
    GtkAccelGroup* accelerators = nullptr;
    // Null until the first successful install.
    std::unique_ptr<GtkNode> root;
    // Borrowed widgets by identifier, submenus included. The transparent comparator lets activate
    // look up a string_view without building a string.
    std::map<std::string, GtkWidget*, std::less<>> items;

    void standard(StandardItem item) {
        // Looked up at each activation rather than stored, so a window that is gone by then makes
        // the item do nothing.
        GtkWindow* window = native_window(app);
        if (window == nullptr)
            return;
        switch (item) {
        case StandardItem::About:
            gtk_show_about_dialog(window, "program-name", app.context().identity.product_name.c_str(),
                                  "version", app.context().identity.version.c_str(), nullptr);
            break;
        // Both items iconify the window; hiding has no separate behaviour here.
        case StandardItem::Hide:
        case StandardItem::Minimize:
            gtk_window_iconify(window);
            break;
        case StandardItem::Quit:
            // Requests a close as the window's close button would, so the usual close handling
            // still runs instead of the process ending at once.
            gtk_window_close(window);
            break;
        case StandardItem::Undo:
            app.execute_editing_command("Undo");
            break;
        case StandardItem::Redo:
            app.execute_editing_command("Redo");
            break;
        case StandardItem::Cut:
            app.execute_editing_command("Cut");
            break;
        case StandardItem::Copy:
            app.execute_editing_command("Copy");
            break;
        case StandardItem::Paste:
            app.execute_editing_command("Paste");
            break;
        case StandardItem::SelectAll:
            app.execute_editing_command("SelectAll");
            break;
        case StandardItem::FullScreen: {
            // The GdkWindow is null until the widget is realised; that counts as not full screen,
            // so the item then asks for full screen.
            GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
            const bool full =
                gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
            full ? gtk_window_unfullscreen(window) : gtk_window_fullscreen(window);
            break;
        }
        case StandardItem::Zoom:
            gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
            break;
        }
    }

    // The signal handlers outlive no menu: the data is freed with the item.
    template <typename F> void on_activate(GtkWidget* item, F handler) {
        // The unary plus turns the captureless lambda into a plain function pointer, as G_CALLBACK
        // needs. The handler itself lives on the heap as the signal's data, and the destroy
        // notifier deletes it when the closure is released.
        g_signal_connect_data(
            item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) { (*static_cast<F*>(data))(); }),
            new F(std::move(handler)), [](gpointer data, GClosure*) { delete static_cast<F*>(data); },
            static_cast<GConnectFlags>(0));
    }

    // Appends the entry to the container and returns its node, recursing for submenus. A separator
    // gets a widget but no node, so the null result means "nothing to record" and not a failure.
    std::unique_ptr<GtkNode> build(const MenuEntry& entry, GtkWidget* container) {
        if (entry.kind == MenuEntry::Kind::Separator) {
            gtk_menu_shell_append(GTK_MENU_SHELL(container), gtk_separator_menu_item_new());
            return nullptr;
        }
        GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
        gtk_widget_set_sensitive(item, entry.enabled);
        gtk_menu_shell_append(GTK_MENU_SHELL(container), item);
        auto node = std::make_unique<GtkNode>(item, entry.id, entry.kind == MenuEntry::Kind::Submenu);
        // Entries without an identifier stay out of the map, where they would all overwrite each
        // other under the empty key.
        if (!entry.id.empty())
            items[entry.id] = item;

        if (entry.kind == MenuEntry::Kind::Submenu) {
            GtkWidget* submenu = gtk_menu_new();
            gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
            for (const auto& child : entry.children) {
                if (auto built = build(child, submenu))
                    node->nodes().push_back(std::move(built));
            }
            // Submenus leave here, so accelerators and activation handlers are attached to leaf
            // items only.
            return node;
        }
        if (entry.accelerator) {
            // The parser sets the key to 0 when it cannot read the text; the item is then built
            // without an accelerator.
            guint key = 0;
            GdkModifierType modifiers{};
            gtk_accelerator_parse(gtk_accelerator(*entry.accelerator).c_str(), &key, &modifiers);
            // An insensitive item declines its accelerator, so a disabled
            // action's keys go on to the web view.
            if (key != 0)
                gtk_widget_add_accelerator(item, "activate", accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
        }
        // Both handlers copy what they need from the entry, because the model may be gone by the
        // time the item is activated. They also hold the Impl pointer, so the Impl must still
        // exist when they run.
        if (entry.kind == MenuEntry::Kind::Standard) {
            on_activate(item, [this, standard_item = entry.standard] { standard(standard_item); });
        } else {
            on_activate(item, [this, id = entry.id] { on_item(id); });
        }
        return node;
    }
};

// The initialiser list follows the order of Impl's fields. The accelerator group is added to the
// window here and not in install, so rebuilding the menu does not add it again.
GtkMenuHost::GtkMenuHost(App& app, std::function<void(std::string_view)> on_item)
    : m_impl(std::make_unique<Impl>(Impl{app, std::move(on_item), gtk_accel_group_new(), nullptr, {}})) {
    if (GtkWindow* window = native_window(app))
        gtk_window_add_accel_group(window, m_impl->accelerators);
}

// Drops the reference from gtk_accel_group_new; a window the group was added to holds a reference
// of its own.
GtkMenuHost::~GtkMenuHost() {
    g_object_unref(m_impl->accelerators);
}

Result<void> GtkMenuHost::install(const MenuModel& model) {
    // Checked before any widget is made, so a failure leaves the installed bar, the map and the
    // tree as they were.
    if (native_window(m_impl->app) == nullptr)
        return fail("window main does not exist");
    GtkWidget* bar = gtk_menu_bar_new();
    // The root stands for the bar itself. It is marked as a submenu and has an empty identifier,
    // so its children are the top-level menus.
    auto root = std::make_unique<GtkNode>(bar, "", true);
    // Must come before the build, which refills the map; leftover entries would point at widgets
    // of the bar about to be replaced.
    m_impl->items.clear();
    for (const auto& menu : model.menus) {
        if (auto built = m_impl->build(menu, bar))
            root->nodes().push_back(std::move(built));
    }
    // The old bar, its items and their handlers go with it.
    place_menu_bar(m_impl->app, bar);
    // The previous nodes refer to widgets of the old bar, so they are dropped right after it. A
    // MenuNode pointer obtained before this call must not be used afterwards.
    m_impl->root = std::move(root);
    return {};
}

MenuNode* GtkMenuHost::application_menu() {
    return m_impl->root.get();
}

bool GtkMenuHost::activate(std::string_view id) {
    auto found = m_impl->items.find(id);
    // Emitting the signal directly does not ask whether the item is enabled, so that is tested
    // first. is_sensitive gives the effective state, which takes parent widgets into account as
    // well as the item's own flag.
    if (found == m_impl->items.end() || !gtk_widget_is_sensitive(found->second))
        return false;
    gtk_menu_item_activate(GTK_MENU_ITEM(found->second));
    return true;
}

bool GtkMenuHost::press_accelerator(const std::string& accelerator) {
    GtkWindow* window = native_window(m_impl->app);
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(gtk_accelerator(accelerator).c_str(), &key, &modifiers);
    // The tests run left to right, so GTK is not called without a window or with an unreadable
    // accelerator; both cases answer false.
    return window != nullptr && key != 0 && gtk_accel_groups_activate(G_OBJECT(window), key, modifiers);
}

Json GtkMenuHost::describe() const {
    // Starting from an explicit array and object makes the answer before any install contain []
    // and {} rather than null.
    Json titles = Json::array();
    if (m_impl->root) {
        for (auto& menu : m_impl->root->nodes())
            titles.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(menu->item())));
    }
    Json items = Json::object();
    for (const auto& [id, item] : m_impl->items) {
        // get_sensitive reads the item's own flag, not the effective state that activate checks.
        // Comparing with FALSE yields a JSON boolean, since gboolean is an integer.
        items[id] = {{"label", gtk_menu_item_get_label(GTK_MENU_ITEM(item))},
                     {"enabled", gtk_widget_get_sensitive(item) != FALSE}};
    }
    return {{"titles", titles}, {"items", items}};
}

Result<std::shared_ptr<GtkMenuHost>> install_desktop_menu(App& app) {
    auto events = app.events();
    // The callback keeps its own copy of events but only a reference to the application, which
    // must therefore outlive the host.
    auto host = std::make_shared<GtkMenuHost>(app, [&app, events](std::string_view id) {
        handle_desktop_menu_event(
            id,
            [&app] {
                if (GtkWindow* window = native_window(app))
                    gtk_window_close(window);
            },
            *events);
    });
    DesktopMenuSettings settings = initial_desktop_menu_settings();
    // The model is built from the settings before they are moved into the managed state below. A
    // failed install returns before that step, so the menu commands go on answering
    // "desktop_menu_missing".
    if (auto installed = host->install(build_desktop_menu(settings.locale, settings.enabled)); !installed) {
        return fail(installed.error());
    }
    app.manage(std::make_shared<InstalledDesktopMenu>(
        InstalledDesktopMenu{std::make_shared<DesktopMenuState>(std::move(settings)), host}));
    return host;
}

MenuLocale current_menu_locale(App& app) {
    auto menu = app.state<InstalledDesktopMenu>();
    if (!menu)
        return MenuLocale::English;
    // The locale is copied out under the state's lock; if with_lock yields no value, English is
    // the answer here too.
    return menu->state->with_lock([](DesktopMenuSettings& settings) { return settings.locale; })
        .value_or(MenuLocale::English);
}

Result<Json> desktop_set_menu_locale_command(App& app, const std::string& locale) {
    auto menu = app.state<InstalledDesktopMenu>();
    if (!menu)
        return fail("desktop_menu_missing");
    // State and host are passed together so that the stored settings and the visible bar can be
    // changed in one operation; its error text is handed on unchanged.
    auto changed = desktop_set_menu_locale(*menu->state, *menu->host, locale);
    if (!changed)
        return fail(changed.error());
    return Json(*changed);
}

Result<Json> desktop_set_menu_enabled_command(App& app, const std::vector<std::string>& enabled_actions) {
    auto menu = app.state<InstalledDesktopMenu>();
    if (!menu)
        return fail("desktop_menu_missing");
    auto changed = desktop_set_menu_enabled(*menu->state, *menu->host, enabled_actions);
    if (!changed)
        return fail(changed.error());
    return Json(*changed);
}

namespace {

// Each function posts a JSON string with one key, which selects the branch in on_test_message.
// describe parses the reply into an object, whereas activate and press resolve to the strings
// "true" or "false", not to booleans.
constexpr std::string_view TEST_HOOK_SCRIPT = R"JS((() => {
  const handler = window.webkit.messageHandlers.vantrelTestMenu;
  Object.defineProperty(window, '__VANTREL_TEST_MENU__', {
    value: Object.freeze({
      activate: (id) => handler.postMessage(JSON.stringify({ activate: id })),
      press: (accelerator) => handler.postMessage(JSON.stringify({ press: accelerator })),
      describe: () => handler.postMessage(JSON.stringify({ describe: true })).then((text) => JSON.parse(text)),
    }),
  });
})();
)JS";

gboolean on_test_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                         gpointer data) {
    auto& host = *static_cast<std::shared_ptr<GtkMenuHost>*>(data);
    gchar* text = jsc_value_to_string(value);
    // With exceptions turned off, malformed text gives a discarded value. That is not an object,
    // so it falls through to the last branch and is answered with the description.
    auto message = Json::parse(text ? text : "", nullptr, false);
    g_free(text);
    std::string answer;
    if (message.is_object() && message.contains("activate") && message["activate"].is_string()) {
        answer = host->activate(message["activate"].get<std::string>()) ? "true" : "false";
    } else if (message.is_object() && message.contains("press") && message["press"].is_string()) {
        answer = host->press_accelerator(message["press"].get<std::string>()) ? "true" : "false";
    } else {
        answer = host->describe().dump();
    }
    JSCValue* result = jsc_value_new_string(jsc_value_get_context(value), answer.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    // TRUE tells WebKit that the message has been handled and a reply given.
    return TRUE;
}

} // namespace

void install_menu_test_hook(App& app, std::shared_ptr<GtkMenuHost> host) {
    WebKitWebView* view = native_web_view(app);
    if (view == nullptr)
        return;
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "vantrelTestMenu",
                                                                           nullptr);
    // The signal data is a heap-allocated shared_ptr, which keeps the host alive for as long as
    // the handler is connected; the destroy notifier releases it.
    g_signal_connect_data(
        manager, "script-message-with-reply-received::vantrelTestMenu", G_CALLBACK(on_test_message),
        new std::shared_ptr<GtkMenuHost>(std::move(host)),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<GtkMenuHost>*>(data); },
        static_cast<GConnectFlags>(0));
    // The script looks up the message handler as soon as it runs, so the handler has to be
    // registered before this.
    app.add_startup_script(std::string(TEST_HOOK_SCRIPT));
}

} // namespace vt::menu

/*
 * Assembles the application, runs its GTK loop and takes it down again. AppBuilder collects
 * plug-ins, scripts and hooks; assemble moves the plug-ins and hooks into an App, and build adds
 * the web context, schemes and bridge that a headless build goes without. For calls from the page,
 * caller establishes the sender and route pairs the call with a reply for the router; events
 * travel the other way through the sink that run attaches. App::Impl holds the state they share.
 * Teardown relies on its order: plug-ins, runtime, event sink, window.
 */
#include "framework/gtk.app.hpp"

#include "framework/bridge_script.hpp"
#include "framework/event_registry.hpp"
#include "framework/gtk.app_impl.hpp"
#include "framework/ipc_message.hpp"
#include "framework/base_dirs.hpp"
#include "framework/plugins/app/app_plugin.hpp"
#include "framework/plugins/path/path_plugin.hpp"
#include "framework/plugins/resources/resources_plugin.hpp"
#include "framework/plugins/support/resource_table.hpp"
#include "framework/plugins/unsupported/unsupported_plugin.hpp"
#include "framework/plugins/window/window_plugin.hpp"
#include "framework/reply.hpp"
#include "framework/schemes.hpp"
#include "framework/wkg.ptr.hpp"

#include <array>
#include <cstdio>
#include <iostream>
#include <random>

namespace vt {

namespace {

constexpr int setup_failure_status = 101;

// From the system's secure source (std::random_device reads the kernel's).
std::string random_token() {
    std::random_device source;
    // Four 32-bit values at eight hex digits each make 32 characters, and the 33rd holds the
    // terminating null.
    std::array<char, 33> token{};
    std::snprintf(token.data(), token.size(), "%08x%08x%08x%08x", source(), source(), source(), source());
    return token.data();
}

PluginCallCheck plugin_call_check(std::shared_ptr<const Capability> capability) {
    if (!capability)
        return {};
    // The closure shares ownership of the capability, so the check stays usable however long the
    // router keeps it.
    return [capability](const IpcCaller& caller, std::string_view command) {
        return check_plugin_call(*capability, caller, command);
    };
}

// The framework's own command groups, there before any plug-in.
std::vector<std::shared_ptr<Plugin>> builtin_plugins(App& app) {
    const Identity& identity = app.context().identity;
    const WindowDirectory windows{[&app](std::string_view label) { return app.window(label); },
                                  {app.context().window.label}};
    return {
        std::make_shared<WindowPlugin>(windows),
        std::make_shared<WebviewPlugin>(windows),
        std::make_shared<AppPlugin>(AppIdentity{identity.product_name, identity.version, identity.identifier}),
        std::make_shared<ResourcesPlugin>(app.resources()),
        std::make_shared<PathPlugin>(xdg_base_directories(app.dirs(), identity.identifier)),
        // Page-built menus and images have no use here (the shell builds the
        // one menu), and there is no tray.
        std::make_shared<UnsupportedPlugin>("menu"),
        std::make_shared<UnsupportedPlugin>("image"),
        std::make_shared<UnsupportedPlugin>("tray"),
    };
}

} // namespace

// ---- App::Impl ----

App::Impl::Impl(AppContext context_, AppDirs dirs_, std::shared_ptr<Runtime> runtime_,
                std::shared_ptr<PageEventSink> events_, std::shared_ptr<ResourceTable> resources_)
    : context(std::move(context_)), dirs(std::move(dirs_)), runtime(std::move(runtime_)),
      events(std::move(events_)), resources(std::move(resources_)), router(std::string(app_origin), plugin_call_check(context.capability)),
      ipc_token(random_token()), main_window(make_main_window_handle(*this)) {
    router.set_event_sink(events);
}

// Builds the caller from the shell's own knowledge. A null view, or one that is not the
// application's, gets a default IpcCaller with no field filled in; the same happens once the
// window is destroyed, because web_view is null by then.
IpcCaller App::Impl::caller(WebKitWebView* view, std::string_view token) const {
    IpcCaller caller;
    if (view == nullptr || view != web_view)
        return caller;
    caller.window_label = context.window.label;
    const char* uri = webkit_web_view_get_uri(view);
    // The origin comes from the address the view is showing now, not from anything the message
    // claims. A view without an address yet counts as "".
    caller.origin = origin_of(uri ? uri : "");
    caller.top_frame = token == ipc_token;
    return caller;
}

namespace {

void install_script(WebKitUserContentManager* manager, const std::string& text) {
    UserScriptPtr script(webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

} // namespace

void App::Impl::add_user_script(std::string_view source) {
    // Stored before it is installed: WebKit needs a null-terminated string, which a string_view
    // does not promise, and renew_ipc_token replays this list.
    user_scripts.emplace_back(source);
    install_script(content_manager.get(), user_scripts.back());
}

void App::Impl::renew_ipc_token() {
    ipc_token = random_token();
    // Removing everything is what retires the old bridge script with its old token. It takes the
    // other scripts along, hence the replay from user_scripts below.
    webkit_user_content_manager_remove_all_scripts(content_manager.get());
    install_script(content_manager.get(), ipc_bridge_script(ipc_token, ipc_origin));
    for (const auto& script : user_scripts)
        install_script(content_manager.get(), script);
}

void App::Impl::route(IpcCall call, std::function<void(std::string)> settle, ReplyEncoding encoding) {
    // The reply is made in a statement of its own because it reads call.command, and the next line
    // moves the call away.
    auto reply = make_ipc_reply(runtime, call.command, std::move(settle), encoding);
    router.route(std::move(call), std::move(reply));
}

// ---- AppBuilder ----

struct AppBuilder::State {
    explicit State(std::shared_ptr<Runtime> runtime_)
        : runtime(std::move(runtime_)), events(std::make_shared<PageEventSink>(runtime)) {}

    // Puts the application together without touching the display.
    Result<std::unique_ptr<App>> assemble(AppContext context);

    // Must stay declared ahead of events: members are initialised in this order, and the
    // constructor builds the event sink from this member after moving its parameter away.
    std::shared_ptr<Runtime> runtime;
    std::shared_ptr<PageEventSink> events;
    std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
    std::vector<std::shared_ptr<Plugin>> plugins;
    std::vector<std::string> scripts;
    AppCommandHandler command_handler;
    SetupHook setup;
};

AppBuilder::AppBuilder() : AppBuilder(std::make_shared<GlibRuntime>()) {}
AppBuilder::AppBuilder(std::shared_ptr<Runtime> runtime) : m_state(std::make_unique<State>(std::move(runtime))) {}
AppBuilder::~AppBuilder() = default;
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder& AppBuilder::operator=(AppBuilder&&) noexcept = default;

AppBuilder& AppBuilder::plugin(std::shared_ptr<Plugin> plugin) {
    m_state->plugins.push_back(std::move(plugin));
    return *this;
}

AppBuilder& AppBuilder::command_handler(AppCommandHandler handler) {
    m_state->command_handler = std::move(handler);
    return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
    m_state->setup = std::move(hook);
    return *this;
}

AppBuilder& AppBuilder::startup_script(std::string source) {
    m_state->scripts.push_back(std::move(source));
    return *this;
}

std::shared_ptr<Runtime> AppBuilder::runtime() const {
    return m_state->runtime;
}
std::shared_ptr<EventSink> AppBuilder::events() const {
    return m_state->events;
}
std::shared_ptr<ResourceTable> AppBuilder::resources() const {
    return m_state->resources;
}

// Moves the set-up hook, command handler and plug-ins out of the builder, so one builder serves
// one application. When a registration fails, the half-built App is destroyed on return; its
// destructor stops the plug-ins registered so far and shuts down the runtime that the builder
// shares.
Result<std::unique_ptr<App>> AppBuilder::State::assemble(AppContext context) {
    auto dirs = app_dirs(context.identity.identifier);
    auto impl = std::make_unique<App::Impl>(std::move(context), std::move(dirs), runtime, events, resources);
    impl->setup = std::move(setup);

    std::unique_ptr<App> app(new App(std::move(impl)));
    if (command_handler) {
        // A plain pointer is enough: the handler is stored in the router inside this App, and the
        // App keeps its heap address when the unique_ptr is moved.
        App* target = app.get();
        app->impl().router.set_command_handler(
            [target, handler = std::move(command_handler)](IpcCall call, IpcReply reply) {
                return handler(*target, std::move(call), std::move(reply));
            });
    }
    for (auto& plugin : builtin_plugins(*app)) {
        if (auto registered = app->register_plugin(std::move(plugin)); !registered)
            return fail(registered.error());
    }
    for (auto& plugin : plugins) {
        if (auto registered = app->register_plugin(std::move(plugin)); !registered)
            return fail(registered.error());
    }
    // The loop has moved each pointer out, so only null entries are left to drop.
    plugins.clear();
    return app;
}

// Leaves the content manager and the web view null, so add_startup_script and run are for an App
// that came from build.
Result<std::unique_ptr<App>> AppBuilder::build_headless(AppContext context) {
    return m_state->assemble(std::move(context));
}

Result<std::unique_ptr<App>> AppBuilder::build(AppContext context) {
    // Checked before assemble, so a missing display leaves the builder's plug-ins and hooks in
    // place. Unlike gtk_init, this call reports the failure instead of ending the process.
    if (!gtk_init_check(nullptr, nullptr))
        return fail("cannot open the display");

    auto app = m_state->assemble(std::move(context));
    if (!app)
        return app;

    App::Impl& built = (*app)->impl();
    if (auto created = create_web_context(built); !created)
        return fail(created.error());
    register_schemes(built);
    install_ipc_bridge(built);
    // The content manager has to exist by now, since add_user_script hands it to WebKit at once.
    // This script goes in ahead of the builder's own and keeps that place at each renewal.
    built.add_user_script(confirm_replacement_script());
    for (const auto& script : m_state->scripts)
        built.add_user_script(script);
    return app;
}

// ---- App ----

App::App(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

App::~App() {
    // Tasks of the pools may still use the application (commands receive
    // it): they finish before anything here goes away.
    for (auto& plugin : m_impl->plugins)
        plugin->stop();
    // Comes after the plug-ins are stopped because it waits for idle pools, which a plug-in still
    // feeding them would delay. It also runs queued main-thread work, which may still use the sink
    // and the window.
    m_impl->runtime->shut_down();
    // The attached function refers to m_impl, while others may hold the shared sink for longer;
    // emptying it keeps a late event from reaching a destroyed Impl.
    m_impl->events->attach({});
    if (m_impl->window)
        gtk_widget_destroy(m_impl->window);
}

// Initialises the plug-in before the router can send it commands. Only one that passes both steps
// joins the list that the destructor stops.
Result<void> App::register_plugin(std::shared_ptr<Plugin> plugin) {
    if (auto initialised = plugin->initialize(); !initialised)
        return initialised;
    if (auto added = m_impl->router.add_plugin(plugin); !added)
        return added;
    m_impl->plugins.push_back(std::move(plugin));
    return {};
}

// WebKit injects user scripts at document start, so a page that is already loaded sees this one
// from its next load.
void App::add_startup_script(std::string source) {
    m_impl->add_user_script(source);
}

void App::execute_editing_command(const std::string& command) {
    if (m_impl->web_view)
        webkit_web_view_execute_editing_command(m_impl->web_view, command.c_str());
}

std::shared_ptr<Runtime> App::runtime() const {
    return m_impl->runtime;
}
std::shared_ptr<EventSink> App::events() const {
    return m_impl->events;
}
std::shared_ptr<ResourceTable> App::resources() const {
    return m_impl->resources;
}
const AppDirs& App::dirs() const {
    return m_impl->dirs;
}
const AppContext& App::context() const {
    return m_impl->context;
}

// There is one window, and any other label gives null. The handle remains after that window
// closes; calls such as state() then return an error.
Window* App::window(std::string_view label) {
    return label == m_impl->context.window.label ? m_impl->main_window.get() : nullptr;
}

int App::run() {
    Impl& impl = *m_impl;
    impl.events->attach([&impl](const std::string& event, const std::string& payload_json) {
        const auto& handlers = impl.router.events().handlers(event);
        // Without a listener there is no script to build, and web_view is null again once the
        // window has been destroyed.
        if (handlers.empty() || !impl.web_view)
            return;
        auto script = event_delivery_script(event, payload_json, handlers);
        webkit_web_view_evaluate_javascript(impl.web_view, script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
    });

    // The page starts loading before anything else is built: its web process
    // takes a few hundred milliseconds to start, while the window, its menu
    // and set-up take a few dozen. The view has its settings, policy and
    // scripts from creation. Nothing the page sends is handled before the loop
    // runs, so the window and set-up are complete by the time it is.
    impl.web_view = create_web_view(impl);
    // The slash is added here, so the configured url comes without one: "index.html" becomes
    // app_origin followed by "/index.html".
    std::string url = std::string(app_origin) + "/" + impl.context.window.url;
    webkit_web_view_load_uri(impl.web_view, url.c_str());
    create_main_window(impl);
    // The hook runs while the window is built but not yet shown, so a menu bar it places is there
    // when the window first appears.
    if (impl.setup) {
        if (auto done = impl.setup(*this); !done) {
            std::cerr << "error while running Vantrel: set-up failed: " << done.error() << std::endl;
            // Leaves before the loop starts; the window, never shown, is destroyed with the App.
            return setup_failure_status;
        }
    }
    gtk_widget_show_all(impl.window);
    // Blocks until the window's destroy handler quits the loop. Work posted through
    // GlibRuntime::run_on_main is carried out in here too.
    gtk_main();
    return 0;
}

// ---- native access ----

GtkWindow* native_window(App& app) {
    return app.impl().window ? GTK_WINDOW(app.impl().window) : nullptr;
}

WebKitWebView* native_web_view(App& app) {
    return app.impl().web_view;
}

void place_menu_bar(App& app, GtkWidget* menu_bar) {
    auto& impl = app.impl();
    // There is no layout before the window is built or after it is destroyed; menu_bar is then
    // left untouched.
    if (!impl.layout)
        return;
    // The old bar is destroyed first, so the new one must be a different widget.
    if (impl.menu_bar)
        gtk_widget_destroy(impl.menu_bar);
    impl.menu_bar = menu_bar;
    gtk_box_pack_start(GTK_BOX(impl.layout), menu_bar, FALSE, FALSE, 0);
    // Packing appends to the box's list of children; position 0 moves the bar to its head, before
    // the web view.
    gtk_box_reorder_child(GTK_BOX(impl.layout), menu_bar, 0);
    // The window's own show_all ran once at start-up, so a bar placed later would stay hidden
    // without this.
    gtk_widget_show_all(menu_bar);
}

} // namespace vt

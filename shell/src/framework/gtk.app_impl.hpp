#pragma once

// The state behind App, shared by the GTK and WebKit backend files.

#include "framework/app.hpp"
#include "framework/event_sink.hpp"
#include "framework/glib.ptr.hpp"
#include "framework/glib.runtime.hpp"
#include "framework/reply.hpp"
#include "framework/router.hpp"
#include "framework/window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vt {

struct App::Impl {
    Impl(AppContext context, AppDirs dirs, std::shared_ptr<Runtime> runtime,
         std::shared_ptr<PageEventSink> events, std::shared_ptr<ResourceTable> resources);

    AppContext context;
    AppDirs dirs;
    std::shared_ptr<Runtime> runtime;
    std::shared_ptr<PageEventSink> events;
    std::shared_ptr<ResourceTable> resources;
    IpcRouter router;
    SetupHook setup;
    std::vector<std::shared_ptr<Plugin>> plugins;
    // Known only to the top-frame bridge script; proves a message came from
    // the page itself rather than from a sub-frame. A new one for every page
    // load, so a token that leaked from one document is worth nothing in the
    // next.
    std::string ipc_token;
    // The page's start-up scripts other than the bridge, in order; they are
    // installed again behind a new bridge at every load.
    std::vector<std::string> user_scripts;

    GObjectPtr<WebKitWebContext> web_context;
    GObjectPtr<WebKitUserContentManager> content_manager;
    GtkWidget* window = nullptr; // owned by GTK's toplevel list
    GtkWidget* layout = nullptr; // vertical box: [menu bar], web view
    GtkWidget* menu_bar = nullptr;
    WebKitWebView* web_view = nullptr; // owned by layout
    // The handle of window "main" given to commands; it outlives the widget.
    std::unique_ptr<Window> main_window;

    // Who is calling, as far as the shell can prove it.
    IpcCaller caller(WebKitWebView* view, std::string_view token) const;
    void add_user_script(std::string_view source);
    // A new token and the scripts installed again, the bridge first.
    void renew_ipc_token();
    void route(IpcCall call, std::function<void(std::string)> settle,
               ReplyEncoding encoding = ReplyEncoding::Text);
};

// wkg.webview.cpp
Result<void> create_web_context(App::Impl& impl);
WebKitWebView* create_web_view(App::Impl& impl);

// wkg.scheme.cpp
void register_schemes(App::Impl& impl);

// wkg.bridge.cpp
void install_ipc_bridge(App::Impl& impl);

// gtk.window.cpp
std::unique_ptr<Window> make_main_window_handle(App::Impl& impl);
// Window "main" around the web view, which exists already.
void create_main_window(App::Impl& impl);

} // namespace vt

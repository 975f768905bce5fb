#include "common/private_files.hpp"
#include "framework/gtk.app_impl.hpp"
#include "framework/schemes.hpp"

namespace vt {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && navigation_allowed(uri)) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    default:
        return FALSE;
    }
}

// No second web view, ever.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& impl = *static_cast<App::Impl*>(data);
    // The next document gets a bridge with a token of its own; the scripts
    // reach the web process before the document that runs them exists.
    if (event == WEBKIT_LOAD_STARTED)
        impl.renew_ipc_token();
    // Handler ids belong to the document that registered them.
    if (event == WEBKIT_LOAD_COMMITTED)
        impl.router.events().clear();
}

#if VANTREL_DEVELOPMENT_BUILD
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<App::Impl*>(data)->web_view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto& impl = *static_cast<App::Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, impl.context.identity.product_name.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}
#endif

// WebKit's memory policy for the web process, as fractions of one limit. Left
// alone it releases nothing below a third of 3 GB, so the pages freed after a
// long document is loaded (its parse, the store's sealed and opened copies)
// stay with the process. Above the conservative threshold the process hands
// back, at each check, only what costs nothing to rebuild: free allocator
// pages, unused font data, dead cached resources. The strict threshold, past
// which it also throws away compiled JavaScript, stays at half the limit.
// Each check reads /proc/self/smaps and parses it line by line on the page's
// own thread, at some 7 us a mapping (writing it out and parsing it alike),
// whatever the memory behind them. A web process holds about 1,150 mappings
// of its own, mostly its libraries; WebKit's allocator marks each run of pages
// it hands back to the system as left out of core dumps (madvise
// MADV_DONTDUMP), which splits the mapping around it, so a page that has made
// and dropped many elements (the documents panel scrolled through a large
// library) holds 3,500 to 4,500 and a check takes 25 to 30 ms, a dropped
// frame whenever it lands in one. Nothing the shell sets changes that count,
// so the checks come at WebKit's own pace, every 30 seconds: above the
// conservative threshold caches are dropped that much later, while the
// allocator's own scavenger thread keeps handing back its free pages meanwhile.
constexpr unsigned memory_limit_mb = 3072;
constexpr double release_free_memory_above = 200.0 / memory_limit_mb;
constexpr double release_compiled_code_above = 0.5;
constexpr double memory_check_interval_s = 30.0;

WebKitWebContext* create_context_for(WebKitWebsiteDataManager* data_manager) {
    g_autoptr(WebKitMemoryPressureSettings) pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, memory_limit_mb);
    webkit_memory_pressure_settings_set_strict_threshold(pressure, release_compiled_code_above);
    webkit_memory_pressure_settings_set_conservative_threshold(pressure, release_free_memory_above);
    webkit_memory_pressure_settings_set_poll_interval(pressure, memory_check_interval_s);
    return WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager,
                                           "memory-pressure-settings", pressure, nullptr));
}

} // namespace

void prepare_web_engine_environment() {
    // The view paints without compositing (see create_web_view), so the
    // DMA-BUF renderer is never used; checking whether it could be sets up an
    // EGL display (Mesa's software driver and LLVM without a GPU) before the
    // first web process is even started, which put 50 to 100 ms on every
    // start-up.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    // Nothing in the shell draws with OpenGL, yet GTK picks the X visuals
    // best suited to it as the display opens, which loads Mesa's GLX driver
    // and LLVM into the shell.
    g_setenv("GDK_GL", "disable", FALSE);
    // Before it starts a web process WebKit looks up the GPU's render node
    // for it, through an EGL display of its own: Mesa's driver and LLVM in
    // the shell, about 11 MB of heap and 15 to 20 MB of their pages, for a
    // node that only DMA-BUF buffers, WebGL and video would use, none of
    // which this page does (the DMA-BUF renderer is off above). Naming no
    // device skips the look-up; the web process then finds no such device
    // and goes without one, as on a machine without a GPU.
    g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "none", FALSE);
}

Result<void> create_web_context(App::Impl& impl) {
    auto website_data = impl.dirs.data / "webkit";
    auto website_cache = impl.dirs.data / "webkit-cache";
    // localStorage and IndexedDB hold the user's documents and settings.
    for (const auto& dir : {website_data, website_cache}) {
        if (auto created = create_private_directories(dir); !created)
            return fail(created.error());
    }

    // A fixed base directory keeps localStorage and IndexedDB across runs.
    GObjectPtr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", website_data.c_str(),
                     "base-cache-directory", website_cache.c_str(), nullptr)));
    impl.web_context.reset(create_context_for(data_manager.get()));
    impl.content_manager.reset(webkit_user_content_manager_new());

    // Compiled out of release builds, so the released program cannot be
    // driven or inspected whatever its context says.
#if VANTREL_DEVELOPMENT_BUILD
    if (impl.context.automation) {
        webkit_web_context_set_automation_allowed(impl.web_context.get(), TRUE);
        g_signal_connect(impl.web_context.get(), "automation-started", G_CALLBACK(on_automation_started),
                         &impl);
    }
#endif
    return {};
}

WebKitWebView* create_web_view(App::Impl& impl) {
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    // The page is a document editor: no 3D, video or WebGL, nothing that needs
    // GPU compositing. Compositing through OpenGL starts a GL context and a
    // compositor thread for the view, which on a machine without a GPU means
    // Mesa's llvmpipe: most of a second of CPU at start-up (its threads were
    // 40% of the web process's samples) and 50 to 300 MB more with a long
    // document open. Painting without it keeps start-up and memory low.
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
#if VANTREL_DEVELOPMENT_BUILD
    webkit_settings_set_enable_developer_extras(settings.get(), impl.context.developer_tools);
#endif

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl.web_context.get(),
                                              "user-content-manager", impl.content_manager.get(), "settings",
                                              settings.get(), "is-controlled-by-automation",
                                              impl.context.automation ? TRUE : FALSE, nullptr));
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &impl);
    g_signal_connect(view, "create", G_CALLBACK(on_create), &impl);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &impl);
    return view;
}

} // namespace vt

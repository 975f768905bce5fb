/*
 * Loads prepared HTML into a web view inside an offscreen window and prints it once loading has
 * finished. print_document_pdf allocates a PrintView and passes it as data to the signal handlers;
 * on_load_changed starts the print. Load failures, a lost web process and the print's outcome all
 * go through end, which answers done and queues destroy_view on the main loop. The flags in
 * PrintView keep the order: committed closes navigation, printing stops a second print, ended
 * stops a second answer.
 */
#include "pdf_export/wkg.print_view.hpp"

#include "framework/glib.ptr.hpp"
#include "pdf_export/wkg.print.hpp"

#include <gtk/gtk.h>

namespace vt {
namespace {

// The print view's width on its (invisible) screen: about an A4 page's text
// width, so the layout WebKit makes before printing is close to the printed one.
constexpr int VIEW_WIDTH = 680;
constexpr int VIEW_HEIGHT = 960;

// Created with new in print_document_pdf and deleted by destroy_view. The three flags only ever go
// from false to true.
struct PrintView {
    GtkWidget* window = nullptr; // an offscreen toplevel holding the web view
    WebKitWebView* web_view = nullptr;
    std::string base_uri;
    std::string path;
    std::function<void(Result<void>)> done;
    bool committed = false;
    bool printing = false;
    bool ended = false;
};

// Handlers are disconnected before the window is destroyed, so teardown cannot call them.
// Destroying the window takes the web view inside it along.
gboolean destroy_view(gpointer data) {
    std::unique_ptr<PrintView> view(static_cast<PrintView*>(data));
    g_signal_handlers_disconnect_by_data(view->web_view, view.get());
    gtk_widget_destroy(view->window);
    // Keeps the idle callback from running again on a view that is already deleted.
    return G_SOURCE_REMOVE;
}

// Answers once; the view goes once the signal that ended it has returned.
void end(PrintView& view, Result<void> outcome) {
    if (view.ended)
        return;
    view.ended = true;
    // Moved into a local so that the callback stays valid even if it runs the main loop itself and
    // destroy_view deletes the view meanwhile.
    auto done = std::move(view.done);
    g_idle_add(destroy_view, &view);
    done(std::move(outcome));
}

// Only the document itself loads into the main frame; nothing navigates it
// afterwards and nothing opens a window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto& view = *static_cast<PrintView*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // The address must equal base_uri exactly. After the commit even that address is refused,
        // so the document cannot reload itself.
        if (!view.committed && uri && view.base_uri == uri)
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        // TRUE tells WebKit the decision has been made here; the FALSE below leaves the remaining
        // types, such as responses, to its default handling.
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

// Returning no view refuses the new window, as the policy handler does.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
    auto& view = *static_cast<PrintView*>(data);
    if (event == WEBKIT_LOAD_COMMITTED)
        view.committed = true;
    // Finished: the document and what it uses (style sheets, fonts, images) are in.
    if (event != WEBKIT_LOAD_FINISHED || view.printing || view.ended)
        return;
    // Set before the print starts, so a further finished event cannot start another one.
    view.printing = true;
    auto started = print_web_view_pdf(web_view, view.path,
                                      [&view](Result<void> outcome) { end(view, std::move(outcome)); });
    if (!started)
        end(view, fail(started.error()));
}

// WebKit sends a finished load event right after this signal; ended is set by then, so
// on_load_changed does not print the failed page. TRUE keeps WebKit from showing its own error
// page.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    end(*static_cast<PrintView*>(data), fail(error && error->message ? error->message : "pdf_export_failed"));
    return TRUE;
}

// Without its web process the view cannot finish loading, so the job is answered here.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    end(*static_cast<PrintView*>(data), fail("pdf_export_failed"));
}

} // namespace

Result<void> print_document_pdf(WebKitWebContext* context, const std::string& base_uri,
                                std::vector<std::uint8_t> html, const std::string& path,
                                std::function<void(Result<void>)> done) {
    if (!g_utf8_validate(path.c_str(), static_cast<gssize>(path.size()), nullptr))
        return fail("pdf_path_invalid_unicode");
    // Both checks come before anything is allocated, so returning a failure leaves nothing to
    // release.
    if (!context)
        return fail("pdf_export_window_missing");

    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_enable_javascript(settings.get(), FALSE);
    webkit_settings_set_enable_javascript_markup(settings.get(), FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // A content manager of its own: none of the page's scripts or message handlers.
    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());

    auto* view = new PrintView{nullptr, nullptr, base_uri, path, std::move(done)};
    view->web_view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings.get(),
                                     "user-content-manager", content.get(), nullptr));
    // Connected before the load starts, so none of its signals is missed.
    g_signal_connect(view->web_view, "decide-policy", G_CALLBACK(on_decide_policy), view);
    g_signal_connect(view->web_view, "create", G_CALLBACK(on_create), view);
    g_signal_connect(view->web_view, "load-changed", G_CALLBACK(on_load_changed), view);
    g_signal_connect(view->web_view, "load-failed", G_CALLBACK(on_load_failed), view);
    g_signal_connect(view->web_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), view);

    view->window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(view->window), VIEW_WIDTH, VIEW_HEIGHT);
    // The container takes over the web view's floating reference, which makes the window its
    // owner.
    gtk_container_add(GTK_CONTAINER(view->window), GTK_WIDGET(view->web_view));
    gtk_widget_show_all(view->window);

    GBytesPtr bytes = gbytes_owning(std::move(html));
    // This must be the same base_uri that the view stores: on_decide_policy compares the two and
    // would otherwise refuse this load.
    webkit_web_view_load_bytes(view->web_view, bytes.get(), "text/html", "UTF-8", base_uri.c_str());
    return {};
}

} // namespace vt

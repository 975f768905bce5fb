#include "framework/gtk.app_impl.hpp"

#include <memory>

namespace vt {

namespace {

void on_window_destroyed(GtkWidget*, gpointer data) {
    auto& impl = *static_cast<App::Impl*>(data);
    impl.window = nullptr;
    impl.layout = nullptr;
    impl.menu_bar = nullptr;
    impl.web_view = nullptr;
    // Closing the only window ends the application. The window is also
    // destroyed while the application is torn down after the loop has ended
    // (restart, failed set-up), when there is no loop left to quit.
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

// Closing the window first gives the page a moment to save what it still
// holds (edits inside the autosave delay, the scroll position): the page's
// close hook runs, and the window waits for the writes it starts, but never
// longer than this, before it goes.
constexpr guint close_flush_limit_ms = 3000;
constexpr const char* close_hook_script =
    "const hook = window.__VANTREL_WINDOW_CLOSING__;"
    "if (typeof hook === 'function') await hook();"
    "return true;";

// Attached to the window: whether the page had its moment yet.
struct CloseFlush {
    bool waiting = false;
    bool finished = false;
    guint limit_timer = 0;

    void stop_timer() {
        if (limit_timer != 0)
            g_source_remove(limit_timer);
        limit_timer = 0;
    }
};

CloseFlush& close_flush_of(GtkWidget* window) {
    return *static_cast<CloseFlush*>(g_object_get_data(G_OBJECT(window), "vt-close-flush"));
}

void finish_close(GtkWidget* window) {
    CloseFlush& flush = close_flush_of(window);
    if (flush.finished)
        return;
    flush.finished = true;
    flush.stop_timer();
    gtk_widget_destroy(window);
}

void on_close_hook_done(GObject* view, GAsyncResult* result, gpointer data) {
    // Held since the call started, so the window is still an object here.
    GObjectPtr<GtkWidget> window(static_cast<GtkWidget*>(data));
    GError* raw_error = nullptr;
    GObjectPtr<JSCValue> answer(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw_error));
    GErrorPtr error(raw_error); // A failing hook still ends in closing the window.
    finish_close(window.get());
}

gboolean on_close_limit(gpointer data) {
    auto* window = static_cast<GtkWidget*>(data);
    close_flush_of(window).limit_timer = 0;
    finish_close(window);
    return G_SOURCE_REMOVE;
}

gboolean on_window_delete(GtkWidget* window, GdkEvent*, gpointer data) {
    auto& impl = *static_cast<App::Impl*>(data);
    CloseFlush& flush = close_flush_of(window);
    if (flush.finished || !impl.web_view)
        return FALSE;
    if (flush.waiting)
        return TRUE;
    flush.waiting = true;
    webkit_web_view_call_async_javascript_function(impl.web_view, close_hook_script, -1, nullptr, nullptr, nullptr,
                                                   nullptr, on_close_hook_done, g_object_ref(window));
    flush.limit_timer = g_timeout_add(close_flush_limit_ms, on_close_limit, window);
    return TRUE;
}

constexpr int window_icon_size = 32;

// The page's favicon, as a 32 x 32 RGBA image. A build without one simply
// has no icon.
GdkPixbuf* window_icon(const AssetTable& assets) {
    auto favicon = assets.lookup("/favicon.png");
    if (!favicon || !*favicon)
        return nullptr;
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    const auto& bytes = (*favicon)->bytes;
    bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), nullptr);
    // Closed in every case: GdkPixbuf complains about a loader left open.
    bool loaded = gdk_pixbuf_loader_close(loader.get(), nullptr) && written;
    GdkPixbuf* image = loaded ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (!image)
        return nullptr;
    return gdk_pixbuf_scale_simple(image, window_icon_size, window_icon_size, GDK_INTERP_BILINEAR);
}

} // namespace

void create_main_window(App::Impl& impl) {
    const WindowOptions& options = impl.context.window;
    impl.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(impl.window);
    gtk_window_set_title(window, options.title.c_str());
    gtk_window_set_default_size(window, options.width, options.height);
    GdkGeometry minimum{};
    minimum.min_width = options.min_width;
    minimum.min_height = options.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
    if (options.centred)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    if (GObjectPtr<GdkPixbuf> icon(window_icon(impl.context.assets)); icon)
        gtk_window_set_icon(window, icon.get());

    impl.layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(impl.window), impl.layout);
    impl.web_view = create_web_view(impl);
    gtk_box_pack_end(GTK_BOX(impl.layout), GTK_WIDGET(impl.web_view), TRUE, TRUE, 0);

    g_object_set_data_full(G_OBJECT(impl.window), "vt-close-flush", std::make_unique<CloseFlush>().release(),
                           [](gpointer flush) { std::unique_ptr<CloseFlush>(static_cast<CloseFlush*>(flush)); });
    g_signal_connect(impl.window, "delete-event", G_CALLBACK(on_window_delete), &impl);
    // However the window goes, nothing of its close runs afterwards.
    g_signal_connect(impl.window, "destroy", G_CALLBACK(+[](GtkWidget* window, gpointer) {
                         CloseFlush& flush = close_flush_of(window);
                         flush.finished = true;
                         flush.stop_timer();
                     }),
                     nullptr);
    g_signal_connect(impl.window, "destroy", G_CALLBACK(on_window_destroyed), &impl);
}

} // namespace vt

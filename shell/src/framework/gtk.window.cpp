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

int physical(double logical, int scale) {
    return static_cast<int>(logical * scale);
}

PhysicalSize physical_size(int width, int height, int scale) {
    return {physical(width, scale), physical(height, scale)};
}

PhysicalPosition physical_position(int x, int y, int scale) {
    return {physical(x, scale), physical(y, scale)};
}

std::string monitor_name(GdkMonitor* monitor) {
    const char* model = gdk_monitor_get_model(monitor);
    const char* maker = gdk_monitor_get_manufacturer(monitor);
    std::string name = maker ? maker : "";
    if (model)
        name += (name.empty() ? "" : " ") + std::string(model);
    return name;
}

Monitor describe_monitor(GdkMonitor* monitor) {
    GdkRectangle geometry{};
    GdkRectangle work{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    return {monitor_name(monitor),
            physical_position(geometry.x, geometry.y, scale),
            physical_size(geometry.width, geometry.height, scale),
            physical_position(work.x, work.y, scale),
            physical_size(work.width, work.height, scale),
            static_cast<double>(scale)};
}

bool prefers_dark(GtkWidget* widget) {
    GtkSettings* settings = gtk_widget_get_settings(widget);
    gboolean dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme_name, nullptr);
    GCharPtr name(theme_name);
    return dark || (name && g_str_has_suffix(name.get(), "-dark"));
}

class GtkAppWindow final : public Window {
  public:
    explicit GtkAppWindow(App::Impl& impl) : m_impl(impl) {}
    const std::string& label() const override { return m_impl.context.window.label; }

    Result<WindowState> state() const override {
        auto native = this->native();
        if (!native)
            return fail(native.error());
        GtkWindow* window = *native;
        GtkWidget* widget = GTK_WIDGET(window);
        GdkWindow* gdk = gtk_widget_get_window(widget);
        const int scale = gtk_widget_get_scale_factor(widget);
        WindowState state;
        state.title = gtk_window_get_title(window) ? gtk_window_get_title(window) : "";
        int width = 0;
        int height = 0;
        gtk_window_get_size(window, &width, &height);
        state.inner_size = physical_size(width, height, scale);
        state.outer_size = state.inner_size;
        state.scale_factor = scale;
        state.visible = gtk_widget_get_visible(widget);
        state.focused = gtk_window_is_active(window);
        state.decorated = gtk_window_get_decorated(window);
        state.resizable = gtk_window_get_resizable(window);
        state.closable = gtk_window_get_deletable(window);
        state.theme = prefers_dark(widget) ? "dark" : "light";
        if (gdk != nullptr) {
            int x = 0;
            int y = 0;
            gdk_window_get_origin(gdk, &x, &y);
            state.inner_position = physical_position(x, y, scale);
            GdkRectangle frame{};
            gdk_window_get_frame_extents(gdk, &frame);
            state.outer_position = physical_position(frame.x, frame.y, scale);
            state.outer_size = physical_size(frame.width, frame.height, scale);
            const GdkWindowState flags = gdk_window_get_state(gdk);
            state.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
            state.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
            state.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
            state.always_on_top = (flags & GDK_WINDOW_STATE_ABOVE) != 0;
        }
        if (m_impl.web_view != nullptr) {
            GtkWidget* view = GTK_WIDGET(m_impl.web_view);
            int x = 0;
            int y = 0;
            gtk_widget_translate_coordinates(view, widget, 0, 0, &x, &y);
            state.webview_position = physical_position(x, y, scale);
            state.webview_size =
                physical_size(gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view), scale);
        }
        return state;
    }

    Result<Screens> screens() const override {
        auto native = this->native();
        if (!native)
            return fail(native.error());
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(*native));
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(*native));
        GdkMonitor* primary = gdk_display_get_primary_monitor(display);
        GdkMonitor* current = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
        Screens screens;
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, i);
            if (monitor == primary)
                screens.primary = screens.monitors.size();
            if (monitor == current)
                screens.current = screens.monitors.size();
            screens.monitors.push_back(describe_monitor(monitor));
        }
        // X servers without a primary output: the first one serves.
        if (!screens.primary && !screens.monitors.empty())
            screens.primary = 0;
        return screens;
    }

    Result<PhysicalPosition> cursor_position() const override {
        auto native = this->native();
        if (!native)
            return fail(native.error());
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(*native));
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0;
        int y = 0;
        if (pointer != nullptr)
            gdk_device_get_position(pointer, nullptr, &x, &y);
        return physical_position(x, y, gtk_widget_get_scale_factor(GTK_WIDGET(*native)));
    }

    Result<void> toggle_maximize() override {
        auto native = this->native();
        if (!native)
            return fail(native.error());
        gtk_window_is_maximized(*native) ? gtk_window_unmaximize(*native) : gtk_window_maximize(*native);
        return {};
    }

    Result<void> toggle_devtools() override {
#if VANTREL_DEVELOPMENT_BUILD
        if (!m_impl.context.developer_tools || m_impl.web_view == nullptr)
            return {};
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(m_impl.web_view);
        webkit_web_inspector_get_web_view(inspector) ? webkit_web_inspector_close(inspector)
                                                     : webkit_web_inspector_show(inspector);
#endif
        return {};
    }

  private:
    Result<GtkWindow*> native() const {
        if (m_impl.window == nullptr)
            return fail("window " + label() + " is closed");
        return GTK_WINDOW(m_impl.window);
    }

    App::Impl& m_impl;
};

// The focused widget sees every key before the menu's accelerators (GTK's
// own order is the other way round). WebKitGTK answers a key as handled at
// once and, when the page leaves its keydown unprevented, dispatches the same
// event again; only that second pass reaches the accelerators here, so a key
// the page acts on never fires a menu item too.
// The undo keys WebKitGTK leaves to its embedder; the menu's edit items carry
// no accelerators (the editor owns those keys), so a plain text field gets
// them from here once the page has passed on them.
const char* unhandled_editing_command(const GdkEventKey* event) {
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const guint key = gdk_keyval_to_lower(event->keyval);
    if (modifiers == GDK_CONTROL_MASK && key == GDK_KEY_z)
        return "Undo";
    if ((modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && key == GDK_KEY_z) ||
        (modifiers == GDK_CONTROL_MASK && key == GDK_KEY_y))
        return "Redo";
    return nullptr;
}

gboolean on_window_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
    GtkWindow* window = GTK_WINDOW(widget);
    if (gtk_window_propagate_key_event(window, event) || gtk_window_activate_key(window, event))
        return TRUE;
    auto& impl = *static_cast<App::Impl*>(data);
    if (const char* command = unhandled_editing_command(event); command && impl.web_view)
        webkit_web_view_execute_editing_command(impl.web_view, command);
    else
        gtk_bindings_activate_event(G_OBJECT(window), event);
    // Handled here for good: the default handler would hand the key to the
    // web view a second time.
    return TRUE;
}

} // namespace

std::unique_ptr<Window> make_main_window_handle(App::Impl& impl) {
    return std::make_unique<GtkAppWindow>(impl);
}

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
    gtk_box_pack_end(GTK_BOX(impl.layout), GTK_WIDGET(impl.web_view), TRUE, TRUE, 0);

    g_object_set_data_full(G_OBJECT(impl.window), "vt-close-flush", std::make_unique<CloseFlush>().release(),
                           [](gpointer flush) { std::unique_ptr<CloseFlush>(static_cast<CloseFlush*>(flush)); });
    g_signal_connect(impl.window, "key-press-event", G_CALLBACK(on_window_key_press), &impl);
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

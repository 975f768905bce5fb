#include "framework/gtk.app_impl.hpp"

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

class GtkAppWindow final : public Window {
  public:
    explicit GtkAppWindow(App::Impl& impl) : m_impl(impl) {}
    const std::string& label() const override { return m_impl.context.window.label; }

  private:
    App::Impl& m_impl;
};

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
    impl.web_view = create_web_view(impl);
    gtk_box_pack_end(GTK_BOX(impl.layout), GTK_WIDGET(impl.web_view), TRUE, TRUE, 0);

    g_signal_connect(impl.window, "destroy", G_CALLBACK(on_window_destroyed), &impl);
}

} // namespace vt

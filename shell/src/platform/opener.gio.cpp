/*
 * Opens URLs with the default application and shows files in the desktop's file manager over the
 * session bus. Revealing an item tries the file manager first and falls back to opening the
 * folder. The calls are synchronous, so the calling thread waits for them.
 */
#include "platform/opener.hpp"

#include <gio/gio.h>

#include <cstdlib>

namespace vt {
namespace {

constexpr int file_manager_timeout_ms = 2000;

// A relative path cannot become a file URI and gives an empty string.
std::string file_uri(const std::filesystem::path& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

Result<void> launch_default(const std::string& uri) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        return {};
    // Copied before g_clear_error frees the text.
    std::string message = error ? error->message : "cannot open " + uri;
    g_clear_error(&error);
    return fail(message);
}

// The freedesktop file-manager interface selects the item in its folder.
bool show_in_file_manager(const std::string& item_uri) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr)
        return false;
    const gchar* items[] = {item_uri.c_str(), nullptr};
    // "^as" copies the null-terminated array into a string array; the last "s" is the startup ID.
    // No reply, whether through an error or the timeout, returns false and leads to the fallback.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
        file_manager_timeout_ms, nullptr, nullptr);
    g_object_unref(bus);
    if (reply == nullptr)
        return false;
    g_variant_unref(reply);
    return true;
}

class GioOpener final : public OpenerBackend {
  public:
    Result<void> open_url(const std::string& url) override { return launch_default(url); }

    Result<void> reveal_item_in_dir(const std::filesystem::path& item) override {
        if (show_in_file_manager(file_uri(item)))
            return {};
        // For "/data/a.pdf" this opens "/data" without selecting the file.
        return launch_default(file_uri(item.parent_path()));
    }
};

} // namespace

std::unique_ptr<OpenerBackend> make_opener_backend(DevelopmentBuild development) {
    if (development == DevelopmentBuild::Yes) {
        // An empty value counts as unset.
        if (const char* log = std::getenv("VANTREL_TEST_OPENER_LOG"); log != nullptr && *log != '\0') {
            return make_recording_opener_backend(log);
        }
    }
    return std::make_unique<GioOpener>();
}

} // namespace vt

#pragma once

// One owning pointer per GLib kind; g_object_unref and friends appear only
// here.

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <utility>

namespace vt {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// Hands a buffer (std::string, std::vector) to GLib without copying it.
template <typename Buffer> GBytesPtr gbytes_owning(Buffer buffer) {
    auto owned = std::make_unique<Buffer>(std::move(buffer));
    auto* data = owned->data();
    auto size = owned->size();
    return GBytesPtr(g_bytes_new_with_free_func(
        data, size, [](gpointer held) { std::unique_ptr<Buffer>(static_cast<Buffer*>(held)); },
        owned.release()));
}

// Takes a new reference, for objects borrowed from a signal.
template <typename T> GObjectPtr<T> ref_object(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

} // namespace vt

#pragma once

// Native access for GTK code (menus, printing). Only files that are
// themselves GTK backends include this.

#include "framework/app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vt {

// Null until window "main" exists (always set inside the set-up hook).
GtkWindow* native_window(App& app);
WebKitWebView* native_web_view(App& app);

// Packs a menu bar above the web view in window "main", replacing any bar
// placed before. Main thread only.
void place_menu_bar(App& app, GtkWidget* menu_bar);

} // namespace vt

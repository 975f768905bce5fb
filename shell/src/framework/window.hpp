#pragma once

// A window of the application as the shell's commands see it. Portable: the
// GTK backend (gtk.window.cpp) implements it. The handle lives as long as the
// application; once the native window is gone its operations fail.
// Sizes and positions are in physical pixels, as the page's window commands
// answer them.

#include "common/result.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vt {

struct PhysicalSize {
    int width = 0;
    int height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalPosition {
    int x = 0;
    int y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

struct Monitor {
    std::string name;
    PhysicalPosition position;
    PhysicalSize size;
    PhysicalPosition work_position;
    PhysicalSize work_size;
    double scale_factor = 1;
};

struct Screens {
    std::vector<Monitor> monitors;
    std::optional<std::size_t> primary; // index into monitors
    std::optional<std::size_t> current; // the one showing most of the window
};

struct WindowState {
    std::string title;
    PhysicalSize inner_size;
    PhysicalSize outer_size;
    PhysicalPosition inner_position;
    PhysicalPosition outer_position;
    double scale_factor = 1;
    bool visible = false;
    bool focused = false;
    bool maximized = false;
    bool minimized = false;
    bool fullscreen = false;
    bool decorated = true;
    bool resizable = true;
    bool closable = true;
    bool always_on_top = false;
    std::string theme; // "light" or "dark"
    // The one web view, within the window.
    PhysicalPosition webview_position;
    PhysicalSize webview_size;
};

class Window {
  public:
    virtual ~Window() = default;
    virtual const std::string& label() const = 0;

    // Main thread only.
    virtual Result<WindowState> state() const = 0;
    virtual Result<Screens> screens() const = 0;
    virtual Result<PhysicalPosition> cursor_position() const = 0;
    virtual Result<void> toggle_maximize() = 0;
    // Development builds only; elsewhere nothing happens.
    virtual Result<void> toggle_devtools() = 0;
};

} // namespace vt

#pragma once

// A window of the application as the shell's commands see it. Portable: the
// GTK backend (gtk.window.cpp) implements it. The handle lives as long as the
// application; once the native window is gone its operations report that.

#include <string>

namespace vt {

class Window {
  public:
    virtual ~Window() = default;
    virtual const std::string& label() const = 0;
};

} // namespace vt

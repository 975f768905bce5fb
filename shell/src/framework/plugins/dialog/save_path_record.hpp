#pragma once

// The last path each window's save dialog answered, so that a command which
// writes to a page-supplied path can insist on one the user chose. Each
// answer replaces the window's slot (a cancel empties it); take() empties it.

#include "common/window_slots.hpp"

#include <optional>
#include <string>

namespace vt {

class SavePathRecord {
  public:
    void record(const std::string& window, std::optional<std::string> path) {
        m_paths.put(window, std::move(path));
    }
    std::optional<std::string> take(const std::string& window) { return m_paths.take(window); }

  private:
    WindowSlots<std::string> m_paths;
};

} // namespace vt

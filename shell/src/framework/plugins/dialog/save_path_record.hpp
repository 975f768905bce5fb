#pragma once

// The last path each window's save dialog answered, so that a command which
// writes to a page-supplied path can insist on one the user chose. Each
// answer replaces the window's slot (a cancel empties it); take() empties it.

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vt {

class SavePathRecord {
  public:
    void record(const std::string& window, std::optional<std::string> path) {
        std::lock_guard lock(m_mutex);
        if (path)
            m_paths[window] = std::move(*path);
        else
            m_paths.erase(window);
    }

    std::optional<std::string> take(const std::string& window) {
        std::lock_guard lock(m_mutex);
        auto it = m_paths.find(window);
        if (it == m_paths.end())
            return std::nullopt;
        std::string path = std::move(it->second);
        m_paths.erase(it);
        return path;
    }

  private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_paths;
};

} // namespace vt

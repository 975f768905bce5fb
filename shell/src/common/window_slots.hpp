#pragma once

// One value per window, put by one command and taken once by another: what a
// window's save dialog answered, the document it handed over for print.

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vt {

template <typename Value> class WindowSlots {
  public:
    // Replaces the window's value; nothing (nullopt) empties the slot.
    void put(const std::string& window, std::optional<Value> value) {
        std::lock_guard lock(m_mutex);
        if (value)
            m_values[window] = std::move(*value);
        else
            m_values.erase(window);
    }

    std::optional<Value> take(const std::string& window) {
        std::lock_guard lock(m_mutex);
        auto it = m_values.find(window);
        if (it == m_values.end())
            return std::nullopt;
        Value value = std::move(it->second);
        m_values.erase(it);
        return value;
    }

  private:
    std::mutex m_mutex;
    std::map<std::string, Value> m_values;
};

} // namespace vt

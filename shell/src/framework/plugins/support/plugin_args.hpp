#pragma once

// Reading one plug-in command's JSON arguments, with the page-facing
// "invalid args `key` for command `name`: ..." failures.

#include "common/ipc.hpp"
#include "common/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

class PluginArgs {
  public:
    PluginArgs(std::string command, const Json& args) : m_command(std::move(command)), m_args(args) {}

    Result<std::string> string(std::string_view key) const;
    Result<std::optional<std::string>> optional_string(std::string_view key) const;
    Result<bool> flag(std::string_view key, bool absent) const; // absent or null: the default
    Result<std::uint32_t> rid(std::string_view key = "rid") const;
    // The value or null when absent.
    const Json& value(std::string_view key) const;

    std::string invalid(std::string_view key, std::string_view detail) const;

  private:
    std::string m_command;
    const Json& m_args;
};

} // namespace vt

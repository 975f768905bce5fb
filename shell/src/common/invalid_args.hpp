#pragma once

// The page-facing text of a command argument that cannot be read, the same
// for the shell's own commands and for plug-in commands.

#include <string>
#include <string_view>

namespace vt {

inline std::string invalid_args_text(std::string_view command, std::string_view key,
                                     std::string_view detail) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(detail);
}

inline std::string missing_key_text(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

} // namespace vt

#pragma once

// The shell's 22 own commands: name, how each runs and which payload keys it
// declares. Decoding reads this table; no command decodes its own keys.

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace vt {

enum class CommandMode { Sync, Async };

// The JSON shape a declared key must have; records are checked as objects
// (or arrays of their fields) here and read field by field by their body
// (CommandArgs::record).
enum class ArgKind { String, StringList, Record, RecordList };

enum class Presence { Required, Optional };

struct ArgSpec {
    std::string_view key;
    ArgKind kind;
    Presence presence = Presence::Required;
};

struct CommandSpec {
    std::string_view name;
    CommandMode mode;
    std::span<const ArgSpec> args;
};

// Exact, byte-for-byte match; nothing for an unknown name.
const CommandSpec* find_desktop_command(std::string_view name);

std::span<const CommandSpec> desktop_command_table();

} // namespace vt

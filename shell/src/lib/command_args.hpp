#pragma once

// Decoded arguments of one command: every declared key that was present and
// not null, already checked against its declared kind. The values stay in
// the payload (a restore's arguments hold whole files), so the arguments are
// valid only while the payload they were decoded from lives.

#include "common/ipc.hpp"
#include "common/result.hpp"
#include "lib/command_table.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vt {

class CommandArgs {
  public:
    // Fails with the page-facing "invalid args `key` for command `name`: ..."
    // text of the first key that cannot be decoded.
    static Result<CommandArgs> decode(const CommandSpec& spec, const IpcPayload& payload);
    static Result<CommandArgs> decode(const CommandSpec& spec, IpcPayload&& payload) = delete;

    // For keys declared Required these always have a value.
    std::optional<std::string> string(std::string_view key) const;
    std::optional<std::vector<std::string>> string_list(std::string_view key) const;
    const Json* json(std::string_view key) const;

    // Reads a Record (or RecordList as std::vector<T>) key with nlohmann's
    // from_json for T; a field error is reported in the same "invalid args"
    // form as the table's own errors. An absent optional key gives nullopt.
    template <typename T> Result<std::optional<T>> record(std::string_view key) const {
        const Json* value = json(key);
        if (!value)
            return std::optional<T>{};
        try {
            return std::optional<T>{value->get<T>()};
        } catch (const Json::exception& error) {
            return fail(invalid_args_message(key, json_error_detail(error)));
        }
    }

    std::string invalid_args_message(std::string_view key, std::string_view detail) const;

  private:
    static std::string json_error_detail(const Json::exception& error);
    std::string m_command;
    std::map<std::string, const Json*, std::less<>> m_values;
};

} // namespace vt

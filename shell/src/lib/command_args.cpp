/*
 * Checks an IPC payload against the keys a command declares and keeps pointers to the accepted
 * values. Decoding goes through the declared keys in table order, tests presence, then the outer
 * JSON kind, then the list elements, and stops at the first failure with a message for the page.
 * The typed getters afterwards look up the stored pointers and convert on demand, so they rely on
 * the kind check already made and on the payload still being alive.
 */
#include "lib/command_args.hpp"

#include "common/invalid_args.hpp"

namespace vt {

namespace {

std::string_view expected_text(ArgKind kind) {
    switch (kind) {
    case ArgKind::String:
        return "a string";
    case ArgKind::StringList:
        return "a sequence of strings";
    case ArgKind::Record:
        return "a map";
    case ArgKind::RecordList:
        return "a sequence of maps";
    }
    return "a value";
}

// Names the found value for an error message, with scalars shown in full: the number 5 becomes
// "integer `5`", and a string keeps the quotes that dump() adds.
std::string type_text(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "boolean `" + value.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
        return "string " + value.dump();
    case Json::value_t::array:
        return "sequence";
    default:
        return "map";
    }
}

bool has_kind(const Json& value, ArgKind kind) {
    switch (kind) {
    case ArgKind::String:
        return value.is_string();
    case ArgKind::Record:
        // A record may also come as the array of its fields in declared order.
        return value.is_object() || value.is_array();
    case ArgKind::StringList:
    case ArgKind::RecordList:
        return value.is_array();
    }
    return false;
}

// The first element of a list that is not of the list's element kind.
const Json* wrong_element(const Json& list, ArgKind kind) {
    // String and Record kinds pass through without a match, so decode can call this for any kind.
    // List elements that are records must be objects; the field-array form is accepted for a
    // single Record but not here.
    for (const auto& element : list) {
        if (kind == ArgKind::StringList && !element.is_string())
            return &element;
        if (kind == ArgKind::RecordList && !element.is_object())
            return &element;
    }
    return nullptr;
}

// For the number 5 under a String key this gives "invalid type: integer `5`, expected a string".
std::string invalid_type(const Json& value, std::string_view expected) {
    return "invalid type: " + type_text(value) + ", expected " + std::string(expected);
}

} // namespace

std::string CommandArgs::invalid_args_message(std::string_view key, std::string_view detail) const {
    return invalid_args_text(m_command, key, detail);
}

std::string CommandArgs::json_error_detail(const Json::exception& error) {
    // nlohmann prefixes "[json.exception.type_error.302] "; the page needs
    // only the reason.
    std::string_view text(error.what());
    // "[json.exception.type_error.302] type must be string" becomes "type must be string". Text
    // without the closing "] " is kept whole.
    if (text.starts_with("[json.exception.")) {
        if (const auto end = text.find("] "); end != std::string_view::npos)
            text.remove_prefix(end + 2);
    }
    return std::string(text);
}

Result<CommandArgs> CommandArgs::decode(const CommandSpec& spec, const IpcPayload& payload) {
    CommandArgs args;
    args.m_command = std::string(spec.name);
    for (const auto& arg : spec.args) {
        const std::string command(spec.name);
        // This test sits inside the loop, so a command that declares no keys accepts a bytes
        // payload, and one with keys fails on its first key.
        if (payload.is_bytes) {
            return fail(args.invalid_args_message(
                arg.key, "command " + command + " expected a value for key " + std::string(arg.key) +
                             " but the IPC call used a bytes payload"));
        }
        // Stays null when the payload is not an object, so such a payload is reported as a missing
        // key if the key is required.
        const Json* value = nullptr;
        if (payload.json.is_object()) {
            if (auto it = payload.json.find(arg.key); it != payload.json.end())
                value = &*it;
        }
        // Null counts as absent for an optional key. A required key holding null goes on to the
        // kind check and fails as "invalid type: null".
        if (arg.presence == Presence::Optional && (!value || value->is_null()))
            continue;
        if (!value)
            return fail(args.invalid_args_message(arg.key, missing_key_text(command, arg.key)));
        if (!has_kind(*value, arg.kind))
            return fail(args.invalid_args_message(arg.key, invalid_type(*value, expected_text(arg.kind))));
        if (const Json* element = wrong_element(*value, arg.kind)) {
            const auto expected = arg.kind == ArgKind::StringList ? "a string" : "a map";
            return fail(args.invalid_args_message(arg.key, invalid_type(*element, expected)));
        }
        // Stores the address of the value inside the payload, not a copy. Payload keys the command
        // does not declare are never looked at and cause no error.
        args.m_values.emplace(std::string(arg.key), value);
    }
    return args;
}

std::optional<std::string> CommandArgs::string(std::string_view key) const {
    const Json* value = json(key);
    if (!value)
        return std::nullopt;
    // The conversion relies on the key being declared String; for a value of another type get
    // would throw.
    return value->get<std::string>();
}

std::optional<std::vector<std::string>> CommandArgs::string_list(std::string_view key) const {
    const Json* value = json(key);
    if (!value)
        return std::nullopt;
    return value->get<std::vector<std::string>>();
}

// An undeclared key and an absent optional key look the same here: both give null.
const Json* CommandArgs::json(std::string_view key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : it->second;
}

} // namespace vt

/*
 * Reads single arguments of a plug-in call out of its JSON, checking the type and wording each
 * failure with the command and key. A missing key, a null and arguments that are not an object all
 * look the same to the readers, as null.
 */
#include "framework/plugins/support/plugin_args.hpp"

#include "common/invalid_args.hpp"

namespace vt {
namespace {

const Json NULL_JSON = nullptr;

} // namespace

// The result refers into m_args or to the shared null and is no copy, so it must not outlive the
// arguments.
const Json& PluginArgs::value(std::string_view key) const {
    if (!m_args.is_object())
        return NULL_JSON;
    auto found = m_args.find(key);
    return found == m_args.end() ? NULL_JSON : *found;
}

std::string PluginArgs::invalid(std::string_view key, std::string_view detail) const {
    return invalid_args_text(m_command, key, detail);
}

Result<std::string> PluginArgs::string(std::string_view key) const {
    const Json& v = value(key);
    if (v.is_null())
        return fail(invalid(key, missing_key_text(m_command, key)));
    if (!v.is_string())
        return fail(invalid(key, "expected a string"));
    return v.get<std::string>();
}

Result<std::optional<std::string>> PluginArgs::optional_string(std::string_view key) const {
    const Json& v = value(key);
    if (v.is_null())
        return std::optional<std::string>{};
    if (!v.is_string())
        return fail(invalid(key, "expected a string"));
    return std::optional<std::string>{v.get<std::string>()};
}

Result<bool> PluginArgs::flag(std::string_view key, bool absent) const {
    const Json& v = value(key);
    if (v.is_null())
        return absent;
    if (!v.is_boolean())
        return fail(invalid(key, "expected a boolean"));
    return v.get<bool>();
}

Result<std::uint32_t> PluginArgs::rid(std::string_view key) const {
    const Json& v = value(key);
    // Null fails here too, so an id is required. The range is checked on 64 bits before narrowing:
    // 4294967296 would otherwise become 0.
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > UINT32_MAX) {
        return fail(invalid(key, "expected a resource id"));
    }
    return v.get<std::uint32_t>();
}

} // namespace vt

/*
 * Reads the update manifest and decides whether it offers the running program anything.
 * parse_update_manifest turns the JSON into an UpdateManifest or an error naming the bad field;
 * offered_update then compares versions and picks the entry whose key equals the given platform
 * string, in the form current_platform_key produces.
 */
#include "lib/updater_manifest.hpp"

#include "lib/updater_semver.hpp"

#include <nlohmann/json.hpp>

namespace vt::updater {

// The architecture is fixed at compile time, so a 32-bit build on 64-bit hardware still asks for
// its own key.
std::string current_platform_key() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#elif defined(__i386__)
    return "linux-i686";
#elif defined(__arm__)
    return "linux-armv7";
#else
    return "linux-unknown";
#endif
}

Result<UpdateManifest> parse_update_manifest(std::string_view text) {
    // With exceptions switched off, broken JSON yields a discarded value instead of a throw.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return fail("update_manifest_invalid: not a JSON object");
    // A missing key and a value of another type look the same to callers: notes given as a number
    // become empty text, while a numeric version fails the parse.
    auto string_field = [](const nlohmann::json& object, const char* key) -> std::optional<std::string> {
        auto found = object.find(key);
        if (found == object.end() || !found->is_string())
            return std::nullopt;
        return found->get<std::string>();
    };

    UpdateManifest manifest;
    auto version = string_field(json, "version");
    if (!version)
        return fail("update_manifest_invalid: version");
    manifest.version = *version;
    manifest.notes = string_field(json, "notes").value_or("");
    manifest.pub_date = string_field(json, "pub_date");

    auto platforms = json.find("platforms");
    if (platforms == json.end() || !platforms->is_object())
        return fail("update_manifest_invalid: platforms");
    // One bad entry rejects the whole manifest, even when it belongs to another platform.
    for (const auto& [key, entry] : platforms->items()) {
        if (!entry.is_object())
            return fail("update_manifest_invalid: platforms." + key);
        auto url = string_field(entry, "url");
        auto signature = string_field(entry, "signature");
        if (!url || !signature)
            return fail("update_manifest_invalid: platforms." + key);
        manifest.platforms[key] = {*url, *signature};
    }
    return manifest;
}

Result<std::optional<OfferedUpdate>> offered_update(const UpdateManifest& manifest,
                                                    const std::string& current_version,
                                                    const std::string& platform) {
    // Also false when either version cannot be parsed, so such a manifest offers nothing rather
    // than failing.
    if (!compare_semver(manifest.version, current_version))
        return std::optional<OfferedUpdate>{};
    auto release = manifest.platforms.find(platform);
    if (release == manifest.platforms.end())
        return fail("update_platform_missing:" + platform);
    return std::optional<OfferedUpdate>{
        OfferedUpdate{current_version, manifest.version, manifest.pub_date, manifest.notes, release->second}};
}

} // namespace vt::updater

#pragma once

// The release manifest at "/desktop-updates/latest.json" on the update
// server, and which release, if any, it offers to the running program:
//
//   {"version": "1.2.0", "notes": "...", "pub_date": "2026-01-31T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<Base64 of the .minisig text>"}}}

#include "common/result.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vt::updater {

struct PlatformRelease {
    std::string url;
    std::string signature; // Base64 of the minisign signature text
};

struct UpdateManifest {
    std::string version;
    std::string notes;
    std::optional<std::string> pub_date;
    std::map<std::string, PlatformRelease> platforms;
};

struct OfferedUpdate {
    std::string current_version;
    std::string version;
    std::optional<std::string> date;
    std::string body;
    PlatformRelease release;
};

// "linux-x86_64", "linux-aarch64", ...: the key this build looks for.
std::string current_platform_key();

Result<UpdateManifest> parse_update_manifest(std::string_view text);

// Nothing unless the manifest's version is greater than the running one by
// Semantic Versioning precedence; an offered version without an entry for
// this platform is an error, not silence.
Result<std::optional<OfferedUpdate>> offered_update(const UpdateManifest& manifest,
                                                    const std::string& current_version,
                                                    const std::string& platform);

} // namespace vt::updater

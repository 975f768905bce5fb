#pragma once

// URL scope patterns of the HTTP and opener plug-ins, matched against the
// parsed URL. Patterns: "scheme:*" (any URL of that scheme),
// "scheme://*" (any host of that scheme) and "scheme://host[:port]/path/**"
// (that origin, the path and everything under it).

#include <optional>
#include <string>
#include <string_view>

namespace vt {

struct ParsedUrl {
    std::string scheme; // lower case
    bool has_authority = false;
    bool has_userinfo = false;
    std::string host; // lower case
    int port = -1;    // -1: the scheme's default
    std::string path; // dot segments removed
};

std::optional<ParsedUrl> parse_url(std::string_view url);

bool url_matches_pattern(std::string_view url, std::string_view pattern);

} // namespace vt

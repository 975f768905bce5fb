#pragma once

// The content security policy served with "/index.html".

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt {

struct PolicyOrigins {
    std::string ipc; // the bridge's bytes channel, e.g. "vantrel-ipc://localhost"
    std::string service;
    std::string image_host;
    std::optional<std::string> development; // development builds only
};

// One line of twelve directives: the ten of the page's policy, then
// frame-src and child-src 'none'. Each script hash is the standard Base64 of the
// SHA-256 of a script's bytes; it becomes a 'sha256-...' source of
// script-src.
std::string content_security_policy(const PolicyOrigins& origins,
                                    std::span<const std::string_view> script_hashes);

} // namespace vt

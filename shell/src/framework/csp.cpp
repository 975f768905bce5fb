#include "framework/csp.hpp"

namespace vt {

std::string content_security_policy(const PolicyOrigins& origins,
                                    std::span<const std::string_view> script_hashes) {
    std::string development = origins.development ? " " + *origins.development : "";
    std::string policy = "default-src 'self'; script-src 'self'";
    for (auto hash : script_hashes) {
        policy += " 'sha256-";
        policy += hash;
        policy += "'";
    }
    policy += "; worker-src 'self' blob:";
    policy += "; style-src 'self' 'unsafe-inline'";
    policy += "; img-src 'self' https:" + development + " data: blob:";
    policy += "; font-src 'self' data:";
    policy += "; connect-src 'self' ipc: " + origins.ipc + " " + origins.service + " " + origins.image_host +
              development;
    policy += "; object-src 'none'";
    policy += "; base-uri 'self'";
    policy += "; frame-ancestors 'none'";
    // WebKit does not enforce frame-ancestors for the app scheme, and frames
    // of the app's own origin could reach the page's bridge: the page needs
    // no frames, so it may load none.
    policy += "; frame-src 'none'";
    policy += "; child-src 'none'";
    return policy;
}

} // namespace vt

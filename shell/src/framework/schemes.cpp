/*
 * Compares a target's origin with the app's, admitting two blank documents besides.
 */
#include "framework/schemes.hpp"

#include "framework/ipc_message.hpp"

namespace vt {

bool navigation_allowed(std::string_view uri) {
    return origin_of(uri) == app_origin || uri == "about:blank" || uri == "about:srcdoc";
}

} // namespace vt

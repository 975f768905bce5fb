#pragma once

// The page's origin must never change: localStorage and IndexedDB are keyed
// to it. "vantrel" itself is the deep-link scheme, so the page lives on its
// own scheme.

#include <string_view>

namespace vt {

inline constexpr std::string_view app_scheme = "vantrel-app";
inline constexpr std::string_view app_origin = "vantrel-app://localhost";
// Carries raw-bytes IPC calls as fetch POSTs.
inline constexpr std::string_view ipc_scheme = "vantrel-ipc";
inline constexpr std::string_view ipc_origin = "vantrel-ipc://localhost";

// The main frame may show only the app's own pages (and the blank documents
// that frames start from).
bool navigation_allowed(std::string_view uri);

} // namespace vt

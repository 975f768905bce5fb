#pragma once

// Assembles the application context from this build's settings, the
// embedded page and the capability.

#include "common/result.hpp"
#include "framework/context.hpp"

namespace vt {

Result<AppContext> make_app_context();

} // namespace vt

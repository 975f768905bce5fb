#pragma once

// Assembles the application context from this build's settings, the
// embedded page and the capability.

#include "common/result.hpp"
#include "framework/context.hpp"

#include <string>

namespace vt {

Result<AppContext> make_app_context();

// The cloud service's origin for the policy, the HTTP scope and the page: the
// build setting, or VANTREL_SERVICE_ORIGIN in development builds (tests point
// it at the stand-in service).
std::string configured_service_origin();

// Page start-up script that tells the page the same origin.
std::string service_origin_script(const std::string& origin);

} // namespace vt

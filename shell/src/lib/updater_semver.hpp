#pragma once

// Semantic Versioning 2.0.0 precedence: the updater offers a release only when
// its version is greater than the running one.

#include <string_view>

namespace vt::updater {

// true when a is greater than b; false when either is not a version text
// ("1.2.3", optional "-pre.release", optional "+build").
bool compare_semver(std::string_view a, std::string_view b);

} // namespace vt::updater

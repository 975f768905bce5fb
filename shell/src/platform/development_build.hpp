#pragma once

namespace vt {

// Test hooks (scripted dialogs, recorded URLs) exist only in development builds.
enum class DevelopmentBuild { No, Yes };

} // namespace vt

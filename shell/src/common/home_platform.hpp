#pragma once

// Which system's home layout a table describes. The product's own tables are
// macOS's; Linux has its own beside them, and this build runs Linux's.

namespace vt {

enum class HomePlatform { MacOS, Linux };

constexpr HomePlatform current_home_platform() {
#ifdef __APPLE__
    return HomePlatform::MacOS;
#else
    return HomePlatform::Linux;
#endif
}

} // namespace vt

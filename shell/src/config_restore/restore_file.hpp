#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vt {

// One file to restore: its path relative to the target folder and its
// bytes, which stay owned by the caller (the command's arguments) so that a
// large restore is not copied on its way to the disk.
struct DesktopConfigRestoreFile {
    std::string path;
    std::span<const std::uint8_t> bytes;
};

} // namespace vt

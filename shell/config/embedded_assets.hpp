#pragma once

// Generated at build time from the page's build output.

#include "framework/assets.hpp"

#include <span>
#include <string_view>

namespace vt {

std::span<const EmbeddedAsset> embedded_assets();
// Base64 SHA-256 of each script under /assets/, for the page's script-src.
std::span<const std::string_view> embedded_script_hashes();

} // namespace vt

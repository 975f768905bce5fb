#pragma once

// Putting a verified release in place of the installed program.

#include "common/result.hpp"
#include "lib/updater_release_check.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace vt::updater {

// Checks the downloaded bytes against the release's signature and the build's
// key (both Base64 of their minisign texts), and the signature's trusted
// comment against the offer (check_offered_release), and only then replaces
// the program: a private temporary file beside it, flushed, given the
// program's mode, renamed over it. On any failure the installed program is
// untouched.
Result<void> install_verified_release(const std::filesystem::path& program,
                                      std::span<const std::uint8_t> bytes, std::string_view signature_base64,
                                      std::string_view public_key_base64, const OfferedRelease& offered);

} // namespace vt::updater

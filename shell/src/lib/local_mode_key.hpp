#pragma once

// The local library's key derivation, done here rather than in the page: the
// stored format fixes PBKDF2-HMAC-SHA-256 with 310,000 iterations to 64 bytes
// (the AES-256-GCM key, then the stored verifier). Those two 32-byte blocks
// do not depend on each other, so each is derived on a thread of its own,
// which the web engine's single call cannot do.

#include "common/result.hpp"
#include "lib/desktop_commands.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vt {

// The derived bytes are the caller's to wipe. Fails for a length of zero, no
// iterations, or a failure of the digest library.
Result<std::vector<std::uint8_t>> derive_pbkdf2_sha256(std::string_view password, std::span<const std::uint8_t> salt,
                                                       std::uint32_t iterations, std::size_t length);

// desktop_derive_local_mode_key {request: {password, saltBase64, iterations}}:
// the 64 derived bytes in Base64. The password and the bytes are wiped from
// the shell's own buffers once answered, and never logged.
Result<void> register_local_mode_key_command_body(DesktopCommands& commands);

} // namespace vt

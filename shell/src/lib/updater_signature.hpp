#pragma once

// Checks a release against the build's update key in the minisign format:
// both the legacy "Ed" signature over the bytes and the prehashed "ED" one
// over their BLAKE2b-512 digest, the key id, and the global signature over
// the signature and its trusted comment.

#include "common/result.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::updater {

// public_key: the minisign public-key text (comment line and key line), or
// only its key line. signature: the minisign signature file's text.
// Returns the trusted comment on success.
Result<std::string> verify_minisign(std::span<const std::uint8_t> data, std::string_view signature,
                                    std::string_view public_key);

} // namespace vt::updater

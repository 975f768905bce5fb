#pragma once

// Standard Base64 with padding: how bytes cross the JSON bridge, and how the
// update key and signatures are written in the configuration and manifest.

#include "common/result.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

std::string encode_base64(std::span<const std::uint8_t> bytes);
// Writes the same text at the end of out (a large body need not be copied
// again into its JSON answer).
void append_base64(std::string& out, std::span<const std::uint8_t> bytes);
// Fails with "invalid_base64" on any character outside the alphabet, a
// missing or misplaced padding, or a length that is not a multiple of four.
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);

} // namespace vt

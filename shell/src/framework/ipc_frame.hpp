#pragma once

// Binary frames for IPC calls that carry file contents. JSON has no bytes
// type, and byte arrays as JSON number lists cost several times the data in
// both processes; a frame carries them raw. Layout, both ways:
//
//   4-byte big-endian length N, N bytes of UTF-8 JSON head, then the bytes.
//
// The head is {"value": V, "bytes": [[pointer, length], ...]}: V is the JSON
// value with null wherever bytes belong, each pointer (RFC 6901) names such
// a place, and the bytes follow in the order listed. In the shell those
// places hold Json binary values.

#include "common/ipc.hpp"
#include "common/result.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vt {

// Request header by which the page marks a framed call.
inline constexpr std::string_view ipc_frame_header = "x-vantrel-ipc-frame";

Result<Json> decode_ipc_frame(std::span<const std::uint8_t> frame);

// Moves the binary values out of `value` into the frame.
std::string encode_ipc_frame(Json value);

// "1" + the frame of the value, or "0" + the failure string.
std::string encode_ipc_framed_reply(Result<Json> result);

} // namespace vt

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
#include <utility>
#include <vector>

namespace vt {

// The most bytes one framed call may carry.
inline constexpr std::size_t ipc_frame_max_bytes = std::size_t{512} * 1024 * 1024;

// Request header by which the page marks a framed call.
inline constexpr std::string_view ipc_frame_header = "x-vantrel-ipc-frame";
// A large body (a frame or raw bytes) comes in parts, one request each, named
// by an upload id; the header "more" is "1" on every part but the last, which
// the call answers, and "length" gives the whole body's size on every part.
inline constexpr std::string_view ipc_upload_header = "x-vantrel-ipc-upload";
inline constexpr std::string_view ipc_upload_more_header = "x-vantrel-ipc-upload-more";
inline constexpr std::string_view ipc_upload_length_header = "x-vantrel-ipc-upload-length";
inline constexpr std::size_t ipc_upload_part_bytes = std::size_t{8} * 1024 * 1024;

// Unpacks a frame as its bytes arrive, straight into the binary values, so a
// large call is never held twice.
class IpcFrameReader {
  public:
    Result<void> feed(std::span<const std::uint8_t> chunk);
    // The value, once the whole frame has arrived and nothing more.
    Result<Json> finish() &&;

  private:
    Result<void> read_head();
    void skip_empty_places();

    std::vector<std::uint8_t> m_head; // the length prefix and the head
    std::size_t m_head_size = 0;
    bool m_head_read = false;
    Json m_value;
    std::vector<std::pair<Json::binary_t*, std::size_t>> m_places;
    std::size_t m_place = 0;
    bool m_failed = false;
};

Result<Json> decode_ipc_frame(std::span<const std::uint8_t> frame);

// Moves the binary values out of `value` into the frame.
std::string encode_ipc_frame(Json value);

// "1" + the frame of the value, or "0" + the failure string.
std::string encode_ipc_framed_reply(Result<Json> result);

} // namespace vt

/*
 * Packs a JSON value with binary members into one byte string and unpacks it again. Packing walks
 * the value, swaps each binary for null while noting its pointer, then writes length, head and raw
 * bytes. Unpacking runs in stages: feed() gathers the length and head, read_head() puts empty
 * binaries into m_value at the listed places, and later bytes fill them in listed order through
 * m_places and m_place. finish() comes last and succeeds only when each place is full. A failure
 * in feed() sticks through m_failed.
 */
#include "framework/ipc_frame.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vt {

namespace {

struct Piece {
    std::string pointer;
    Json::binary_t bytes;
};

// Escapes a key for use in a JSON pointer, where a bare slash would start a new level: "a/b~c"
// becomes "a~1b~0c".
std::string pointer_token(const std::string& key) {
    std::string escaped;
    for (char c : key) {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped.push_back(c);
    }
    return escaped;
}

// Walks depth first, moving each binary out and leaving null behind. The order of pieces decides
// both the listed places and the bytes after the head, so the two always agree.
void take_binaries(Json& value, const std::string& pointer, std::vector<Piece>& pieces) {
    if (value.is_binary()) {
        pieces.push_back({pointer, std::move(value.get_binary())});
        value = nullptr;
    } else if (value.is_object()) {
        for (auto& [key, member] : value.items())
            take_binaries(member, pointer + "/" + pointer_token(key), pieces);
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            take_binaries(value[i], pointer + "/" + std::to_string(i), pieces);
    }
}

} // namespace

namespace {

Unexpected<std::string> malformed() {
    return fail("invalid IPC message: malformed binary frame");
}

} // namespace

Result<void> IpcFrameReader::read_head() {
    Json head = Json::parse(m_head.begin() + 4, m_head.end(), nullptr, /*allow_exceptions=*/false);
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<std::uint8_t>().swap(m_head);
    if (head.is_discarded() || !head.is_object() || !head.contains("value"))
        return malformed();
    m_value = std::move(head["value"]);
    const Json places = head.value("bytes", Json::array());
    if (!places.is_array())
        return malformed();
    std::size_t declared = 0;
    for (const auto& place : places) {
        if (!place.is_array() || place.size() != 2 || !place[0].is_string() || !place[1].is_number_unsigned())
            return malformed();
        declared += place[1].get<std::size_t>();
        // The single length is tested besides the sum because the sum can wrap: with a 64-bit
        // size_t, 10 bytes plus a length of 2^64 - 5 brings declared to 5, yet that length alone
        // is over the limit.
        if (place[1].get<std::size_t>() > ipc_frame_max_bytes || declared > ipc_frame_max_bytes)
            return malformed();
        try {
            Json& target = m_value.at(Json::json_pointer(place[0].get<std::string>()));
            // A pointer listed twice fails here, since its first use already turned the null into
            // a binary.
            if (!target.is_null())
                return malformed();
            target = Json::binary({});
            // m_places points into m_value, so the tree must keep its shape until finish().
            m_places.emplace_back(&target.get_binary(), place[1].get<std::size_t>());
        } catch (const Json::exception&) {
            return malformed();
        }
    }
    m_head_read = true;
    skip_empty_places();
    return {};
}

// Steps past full places, including zero-length ones that no byte will ever reach. Afterwards
// m_place names a place that still needs bytes, or equals m_places.size().
void IpcFrameReader::skip_empty_places() {
    while (m_place < m_places.size() && m_places[m_place].first->size() == m_places[m_place].second)
        ++m_place;
}

Result<void> IpcFrameReader::feed(std::span<const std::uint8_t> chunk) {
    if (m_failed)
        return malformed();
    const auto failed = [this] {
        m_failed = true;
        return malformed();
    };
    while (!m_head_read && !chunk.empty()) {
        // First the 4 length bytes, then the head: with a 30-byte head and 10 bytes already in
        // m_head, 4 + 30 - 10 = 24 are still wanted.
        const std::size_t wanted = m_head.size() < 4 ? 4 - m_head.size() : 4 + m_head_size - m_head.size();
        const std::size_t take = std::min(wanted, chunk.size());
        m_head.insert(m_head.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
        chunk = chunk.subspan(take);
        if (m_head.size() == 4 && m_head_size == 0) {
            m_head_size = (std::size_t{m_head[0]} << 24) | (std::size_t{m_head[1]} << 16) |
                          (std::size_t{m_head[2]} << 8) | std::size_t{m_head[3]};
            // A zero size must stop here: wanted would stay 0 and the loop would never advance.
            if (m_head_size == 0)
                return failed();
        } else if (m_head.size() == 4 + m_head_size) {
            if (!read_head())
                return failed();
        }
    }
    while (!chunk.empty()) {
        if (m_place >= m_places.size())
            return failed(); // bytes beyond the last value
        auto& [bytes, length] = m_places[m_place];
        if (bytes->capacity() < length)
            bytes->reserve(length);
        const std::size_t take = std::min(length - bytes->size(), chunk.size());
        bytes->insert(bytes->end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
        chunk = chunk.subspan(take);
        skip_empty_places();
    }
    return {};
}

Result<Json> IpcFrameReader::finish() && {
    if (m_failed || !m_head_read || m_place < m_places.size())
        return malformed();
    return std::move(m_value);
}

Result<Json> decode_ipc_frame(std::span<const std::uint8_t> frame) {
    IpcFrameReader reader;
    if (auto fed = reader.feed(frame); !fed)
        return fail(fed.error());
    return std::move(reader).finish();
}

namespace {

// For an object whose member "a" holds 3 bytes, the head takes 39 bytes, so 4 + 39 + 3 = 46 bytes
// follow the prefix.
std::string frame_after(std::string_view prefix, Json value) {
    std::vector<Piece> pieces;
    take_binaries(value, "", pieces);
    Json places = Json::array();
    std::size_t total = 0;
    for (const auto& piece : pieces) {
        places.push_back(Json::array({piece.pointer, piece.bytes.size()}));
        total += piece.bytes.size();
    }
    const std::string head =
        Json{{"value", std::move(value)}, {"bytes", std::move(places)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string frame(prefix);
    frame.reserve(prefix.size() + 4 + head.size() + total);
    const auto size = static_cast<std::uint32_t>(head.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(static_cast<char>((size >> shift) & 0xFF));
    frame += head;
    for (auto& piece : pieces) {
        frame.append(reinterpret_cast<const char*>(piece.bytes.data()), piece.bytes.size());
        Json::binary_t().swap(piece.bytes); // hand the memory back as we go
    }
    return frame;
}

} // namespace

std::string encode_ipc_frame(Json value) {
    return frame_after("", std::move(value));
}

std::string encode_ipc_framed_reply(Result<Json> result) {
    if (!result)
        return "0" + result.error();
    return frame_after("1", std::move(result).value());
}

} // namespace vt

#include "framework/ipc_frame.hpp"

#include <cstring>
#include <vector>

namespace vt {

namespace {

struct Piece {
    std::string pointer;
    Json::binary_t bytes;
};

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

Result<Json> decode_ipc_frame(std::span<const std::uint8_t> frame) {
    const auto invalid = [] { return fail("invalid IPC message: malformed binary frame"); };
    if (frame.size() < 4)
        return invalid();
    const std::size_t head_size = (std::size_t{frame[0]} << 24) | (std::size_t{frame[1]} << 16) |
                                  (std::size_t{frame[2]} << 8) | std::size_t{frame[3]};
    if (head_size > frame.size() - 4)
        return invalid();
    Json head = Json::parse(frame.begin() + 4, frame.begin() + 4 + static_cast<std::ptrdiff_t>(head_size), nullptr,
                            /*allow_exceptions=*/false);
    if (head.is_discarded() || !head.is_object() || !head.contains("value"))
        return invalid();
    Json value = std::move(head["value"]);
    const Json& places = head.value("bytes", Json::array());
    if (!places.is_array())
        return invalid();
    std::size_t offset = 4 + head_size;
    for (const auto& place : places) {
        if (!place.is_array() || place.size() != 2 || !place[0].is_string() || !place[1].is_number_unsigned())
            return invalid();
        const auto length = place[1].get<std::size_t>();
        if (length > frame.size() - offset)
            return invalid();
        try {
            Json& target = value.at(Json::json_pointer(place[0].get<std::string>()));
            if (!target.is_null())
                return invalid();
            const auto* start = frame.data() + offset;
            target = Json::binary(Json::binary_t::container_type(start, start + length));
        } catch (const Json::exception&) {
            return invalid();
        }
        offset += length;
    }
    if (offset != frame.size())
        return invalid();
    return value;
}

namespace {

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

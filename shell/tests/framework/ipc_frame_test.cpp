/*
 * Checks the framing that carries JSON values with binary parts. A frame is a four-byte big-endian
 * length, a JSON head of that length, and then the raw bytes. In the head, "value" has null where
 * binary content belongs, and "bytes" lists the path and size of each part in the order of the raw
 * data. Tests encode and decode whole frames, feed one in pieces, and pass hand-built broken
 * frames to the decoder.
 */
#include "framework/ipc_frame.hpp"

#include <gtest/gtest.h>

namespace vt {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(IpcFrame, binary_values_travel_raw_and_come_back_in_place) {
    // The explicit length 3 is needed because a string literal would otherwise end at its first
    // NUL. The key "odd/key~" contains the path separator, so it only comes back in place if the
    // path escapes it. The empty binary value must return as binary, not as null.
    Json value = {{"files", {{{"path", "a/b~c"}, {"bytes", Json::binary(bytes_of(std::string("\0\x01\xff", 3)))}},
                             {{"path", "empty"}, {"bytes", Json::binary({})}}}},
                  {"odd/key~", Json::binary(bytes_of("x"))},
                  {"locale", "fr"}};
    // Copied first because the encoder is handed the value by move.
    const Json original = value;
    const std::string frame = encode_ipc_frame(std::move(value));
    // No byte list in the JSON head: the content follows it raw.
    EXPECT_EQ(frame.find("[0,1,255]"), std::string::npos);
    // Either order of the two parts is accepted, since the order depends on how the JSON object
    // sorts its keys. The empty part adds nothing to the tail.
    EXPECT_TRUE(frame.ends_with(std::string("\0\x01\xff", 3) + "x") || frame.ends_with("x" + std::string("\0\x01\xff", 3)));

    auto decoded = decode_ipc_frame(std::span(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, original);
}

TEST(IpcFrame, a_frame_arriving_in_pieces_unpacks_the_same) {
    const Json original = {{"a", Json::binary(bytes_of("first"))}, {"b", {Json::binary({}), Json::binary(bytes_of("2nd"))}}};
    const std::string frame = encode_ipc_frame(original);
    IpcFrameReader reader;
    // One byte at a time is the hardest split: the length, the head and each binary part all
    // arrive broken up, so the reader has to keep its state between calls.
    for (char byte : frame)
        ASSERT_TRUE(reader.feed(std::span(reinterpret_cast<const std::uint8_t*>(&byte), 1)));
    // finish is called on an rvalue, so the reader is used up and must not be fed again.
    auto decoded = std::move(reader).finish();
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, original);
}

TEST(IpcFrame, a_whole_value_may_be_bytes) {
    const std::string frame = encode_ipc_frame(Json::binary(bytes_of("raw")));
    auto decoded = decode_ipc_frame(std::span(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()));
    ASSERT_TRUE(decoded);
    // get_binary throws on any other JSON type, so this also proves that the root came back as
    // bytes.
    EXPECT_EQ(decoded->get_binary(), Json::binary_t(bytes_of("raw")));
}

TEST(IpcFrame, malformed_frames_are_refused) {
    // Writes the correct head length, highest byte first, so that these cases fail for their
    // content and not their prefix. "not json" has 8 bytes and gets 00 00 00 08.
    const auto frame_of = [](const std::string& head, const std::string& tail) {
        std::string frame;
        for (int shift = 24; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>((head.size() >> shift) & 0xFF));
        return frame + head + tail;
    };
    // The sizes must match the tail exactly: 5 declared for 3 bytes is too many, and 1 declared
    // for 3 leaves bytes over. A path must lead to an existing null, which rules out the slot
    // holding 1, the missing path, and the second use of "/a" once it is filled.
    const std::string cases[] = {
        "",
        "\x00\x00\x00\x10{}",
        frame_of("not json", ""),
        frame_of(R"({"bytes":[]})", ""),
        frame_of(R"({"value":{"a":null},"bytes":[["/a",5]]})", "abc"),
        frame_of(R"({"value":{"a":null},"bytes":[["/a",1]]})", "abc"),
        frame_of(R"({"value":{"a":1},"bytes":[["/a",1]]})", "a"),
        frame_of(R"({"value":{"a":null},"bytes":[["/missing/x",1]]})", "a"),
        frame_of(R"({"value":{"a":null},"bytes":[["/a",-1]]})", "a"),
        frame_of(R"({"value":{"a":null},"bytes":[["/a",1],["/a",1]]})", "ab"),
        frame_of(R"({"value":{"a":null},"bytes":[["/a",9999999999]]})", "a"),
    };
    for (const auto& frame : cases) {
        auto decoded = decode_ipc_frame(std::span(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()));
        EXPECT_FALSE(decoded) << frame;
    }
}

// The first character is the status: "0" is followed by the plain error text, and "1" marks a
// successful reply.
TEST(IpcFrame, a_framed_reply_says_whether_it_failed) {
    EXPECT_EQ(encode_ipc_framed_reply(fail("config_path_invalid")), "0config_path_invalid");
    EXPECT_EQ(encode_ipc_framed_reply(Json(3)).substr(0, 1), "1");
}

} // namespace
} // namespace vt

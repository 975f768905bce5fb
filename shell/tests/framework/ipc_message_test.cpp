/*
 * Pins down the text protocol between the page and the shell, and the origin rules around it. A
 * JSON message is decoded into a command, payload, headers and token, the caller is judged
 * separately by window, origin and frame, and a result goes back as one text whose first character
 * tells success from failure. Further tests fix how a URI is cut down to its origin, which
 * addresses the main frame may open, how a plugin command name splits, and the exact policy text.
 * The functions are called directly on literal input, without a router or runtime.
 */
#include "framework/csp.hpp"
#include "framework/ipc_message.hpp"
#include "framework/schemes.hpp"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(DecodeIpcMessage, reads_command_arguments_headers_and_token) {
    auto message = decode_ipc_message(
        R"({"cmd":"plugin:sql|select","payload":{"db":"sqlite:a.db","values":[1]},"headers":{"X-Vantrel-Export-Filename":"a.md"},"token":"t"})");
    ASSERT_TRUE(message) << message.error();
    EXPECT_EQ(message->command, "plugin:sql|select");
    EXPECT_EQ(message->payload["db"], "sqlite:a.db");
    // The header was sent in mixed case and is looked up in lower case: decoding folds the name
    // but leaves the value alone.
    EXPECT_EQ(message->headers.at("x-vantrel-export-filename"), "a.md");
    EXPECT_EQ(message->token, "t");
}

TEST(DecodeIpcMessage, absent_or_null_arguments_are_an_empty_object) {
    // A missing payload and an explicit null both become {}, so a command can look up its
    // arguments without testing for null first. A missing token is likewise an empty string, not a
    // failure.
    for (std::string_view text : {R"({"cmd":"a"})", R"({"cmd":"a","payload":null})"}) {
        auto message = decode_ipc_message(text);
        ASSERT_TRUE(message) << text;
        EXPECT_EQ(message->payload, Json::object()) << text;
        EXPECT_TRUE(message->token.empty());
    }
}

// The command decides what its arguments must be, and answers a non-object
// with its own argument error.
TEST(DecodeIpcMessage, arguments_that_are_not_an_object_reach_the_command_as_given) {
    for (const auto& [text, payload] : std::initializer_list<std::pair<std::string_view, Json>>{
             {R"({"cmd":"a","payload":[1,2]})", Json::array({1, 2})},
             {R"({"cmd":"a","payload":"text"})", Json("text")},
         }) {
        auto message = decode_ipc_message(text);
        ASSERT_TRUE(message) << text;
        EXPECT_EQ(message->payload, payload);
    }
}

TEST(DecodeIpcMessage, malformed_messages_are_refused) {
    // The cases go from the outside in: text that is not JSON, a top level that is not an object,
    // a cmd that is missing, empty or not a string, then headers of the wrong shape. One
    // non-string header value is enough to refuse the whole message.
    for (std::string_view text : {
             "",
             "not json",
             "[]",
             R"({"payload":{}})",
             R"({"cmd":""})",
             R"({"cmd":7})",
             R"({"cmd":"a","headers":{"x":1}})",
             R"({"cmd":"a","headers":"x"})",
         }) {
        EXPECT_FALSE(decode_ipc_message(text)) << text;
    }
}

TEST(EncodeIpcReply, marks_success_and_failure_and_survives_invalid_utf8) {
    // The leading digit is the status. After 1 comes the JSON of the value, after 0 the bare error
    // text without quotes.
    EXPECT_EQ(encode_ipc_reply(Json{{"a", 1}}), R"(1{"a":1})");
    EXPECT_EQ(encode_ipc_reply(Json(nullptr)), "1null");
    EXPECT_EQ(encode_ipc_reply(fail("Command x not found")), "0Command x not found");
    // The byte 0xFF cannot occur in UTF-8. It is replaced by U+FFFD, the three bytes EF BF BD,
    // where a strict JSON dump would throw and leave the page without an answer.
    EXPECT_EQ(encode_ipc_reply(Json(std::string("a\xff"))), "1\"a\xEF\xBF\xBD\"");
}

TEST(CheckIpcCaller, only_the_main_windows_top_frame_on_the_app_origin_is_answered) {
    struct Case {
        IpcCaller caller;
        bool allowed;
    };
    const std::string app(app_origin);
    // Each refused case breaks at least one of the three conditions. Origins must match in full,
    // so the same scheme and host with port 8080 added is a different origin.
    for (const auto& [caller, allowed] : std::initializer_list<Case>{
             {{"main", app, true}, true},
             {{"settings", app, true}, false},
             {{"main", app, false}, false},
             {{"main", "https://evil.example", true}, false},
             {{"main", "vantrel-app://localhost:8080", true}, false},
             {{"", "", false}, false},
         }) {
        EXPECT_EQ(check_ipc_caller(caller, app).has_value(), allowed)
            << caller.window_label << " " << caller.origin << " " << caller.top_frame;
    }
}

TEST(OriginOf, keeps_scheme_host_and_port_only) {
    struct Case {
        std::string_view uri;
        std::string_view origin;
    };
    for (auto [uri, origin] : std::initializer_list<Case>{
             {"vantrel-app://localhost/index.html", "vantrel-app://localhost"},
             {"VANTREL-APP://LocalHost/x?y#z", "vantrel-app://localhost"},
             {"https://a.example:8443/p", "https://a.example:8443"},
             {"https://user:pw@a.example/p", "https://a.example"},
             {"https://a.example?q", "https://a.example"},
             {"about:blank", ""},
             {"mailto:a@b.example", ""},
             {"no scheme", ""},
             {"", ""},
         }) {
        EXPECT_EQ(origin_of(uri), origin) << uri;
    }
}

TEST(NavigationAllowed, the_main_frame_stays_on_the_app) {
    EXPECT_TRUE(navigation_allowed("vantrel-app://localhost/index.html"));
    EXPECT_TRUE(navigation_allowed("about:blank"));
    // Besides foreign sites this refuses the app scheme with another host, the IPC scheme, and the
    // development server on port 5173, which the policy below may list as a source but which the
    // main frame may not open.
    for (std::string_view uri :
         {"https://example.com/", "http://localhost:5173/", "vantrel-app://other/index.html",
          "vantrel-ipc://localhost/x", "file:///etc/passwd", "mailto:a@b.example", "vantrel://auth?code=1",
          "data:text/html,hi", "javascript:alert(1)"}) {
        EXPECT_FALSE(navigation_allowed(uri)) << uri;
    }
}

TEST(ParsePluginCommand, splits_plugin_and_command) {
    auto parsed = parse_plugin_command("plugin:sql|select");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->plugin, "sql");
    EXPECT_EQ(parsed->command, "select");
    // Both sides of the bar must be non-empty and the "plugin:" prefix is case-sensitive. A name
    // that does not parse is not an error by itself: "desktop_session_get" is one of the program's
    // own commands.
    for (std::string_view name :
         {"desktop_session_get", "plugin:sql", "plugin:|select", "plugin:sql|", "Plugin:sql|x"}) {
        EXPECT_FALSE(parse_plugin_command(name)) << name;
    }
}

TEST(ContentSecurityPolicy, lists_the_directives_with_script_hashes_and_origins_and_allows_no_frames) {
    // Hashes come without the "sha256-" prefix and quotes, which the policy adds, and they keep
    // the order given here.
    std::string_view hashes[] = {"AAA=", "BBB="};
    PolicyOrigins origins{"vantrel-ipc://localhost", "https://svc.example", "https://img.example",
                          "http://localhost:5173"};
    EXPECT_EQ(content_security_policy(origins, hashes),
              "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; worker-src 'self' blob:; "
              "style-src 'self' 'unsafe-inline'; img-src 'self' https: http://localhost:5173 data: blob:; "
              "font-src 'self' data:; connect-src 'self' ipc: vantrel-ipc://localhost https://svc.example "
              "https://img.example http://localhost:5173; object-src 'none'; base-uri 'self'; "
              "frame-ancestors 'none'; frame-src 'none'; child-src 'none'");
}

TEST(IpcReply, an_answer_written_as_json_text_is_sent_as_it_is) {
    EXPECT_EQ(encode_ipc_reply(json_text_answer(R"({"columns":[],"rows":[]})")), R"(1{"columns":[],"rows":[]})");
    // A plain binary value takes the usual JSON route and is written out as an object of its
    // bytes, so it is not mistaken for ready-made JSON text.
    EXPECT_EQ(encode_ipc_reply(Json::binary({1, 2})), R"(1{"bytes":[1,2],"subtype":null})");
}

TEST(ContentSecurityPolicy, release_builds_name_no_development_origin) {
    // With no development origin and no hashes the lists must close up cleanly: script-src ends
    // right after 'self', and img-src goes straight from https: to data:.
    PolicyOrigins origins{"vantrel-ipc://localhost", "https://svc.example", "https://img.example",
                          std::nullopt};
    auto policy = content_security_policy(origins, {});
    EXPECT_EQ(policy.find("localhost:5173"), std::string::npos);
    EXPECT_NE(policy.find("img-src 'self' https: data: blob:;"), std::string::npos);
    EXPECT_NE(policy.find("script-src 'self';"), std::string::npos);
}

} // namespace
} // namespace vt

/*
 * Drives HttpPlugin through call_plugin against a real HTTP server on the loopback interface, so a
 * test can check both the answer a page gets and what reached the server. A request usually takes
 * two calls: `fetch` checks the config and answers with an id, then `fetch_send` takes that id,
 * does the exchange and answers with the head and body. Tests of refused requests also look at the
 * server's record to show that nothing was sent. Plug-ins made inside a test share the fixture's
 * runtime and resource table and differ only in their limits.
 */
#include "framework/plugins/http/http_plugin.hpp"
#include "framework/plugins/support/base64.hpp"
#include "loopback_server.hpp"
#include "plugin_harness.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>

namespace vt {
namespace {

using testing::call_plugin;
using testing::http_answer;

// Member order matters here: the server is declared first and so destroyed last, after the plug-in
// whose scope check asks it for its address.
class HttpPluginCommands : public ::testing::Test {
  protected:
    // The handler reads `server` while that member is still being built, which works because no
    // request arrives before a test makes one.
    testing::LoopbackServer server{[this](const testing::ReceivedRequest& request) {
        if (request.path == "/empty")
            return http_answer(204, "No Content", "");
        if (request.path == "/slow") {
            // Holds the connection open until the server is being destroyed. Without the
            // stopping() check this worker would never return and the server's destructor would
            // wait for it forever.
            while (!server.stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // With the default config the body is "POST hi", 7 bytes. The size limits in the tests
        // below are chosen around that number.
        return http_answer(200, "OK", request.method + " " + request.body, {"Content-Type: text/plain"});
    }};
    std::shared_ptr<testing::ThreadRuntime> runtime = std::make_shared<testing::ThreadRuntime>();
    std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
    // A url is in scope when it starts with the server's own address. The trailing slash is part
    // of the match: without it, port 4000 would also let through port 40001.
    HttpPlugin plugin{
        {runtime, resources, [this](std::string_view url) { return url.rfind(server.url("/"), 0) == 0; }}};

    // Keys in `extra` replace the default of the same name as a whole, so passing `headers` drops
    // X-Trace instead of adding to it.
    Json config(const std::string& path, Json extra = Json::object()) {
        Json client = {{"method", "POST"},
                       {"url", server.url(path)},
                       {"headers", Json::array({Json::array({"X-Trace", "1"})})},
                       {"data", encode_base64(std::vector<std::uint8_t>{'h', 'i'})}};
        client.update(extra);
        return {{"clientConfig", client}};
    }
};

TEST_F(HttpPluginCommands, fetch_send_gives_the_answer_with_a_small_body_and_an_id_for_a_larger_one) {
    // As the page reads it: a body by its id comes as the answer's JSON text.
    const auto body_text = [](const Json& answer) {
        const auto text = json_text_of(answer);
        // An inline body is already a JSON string and is used as it is; a body read by id has to
        // be parsed from its text first.
        const Json base64 = text ? Json::parse(*text) : answer;
        auto bytes = decode_base64(base64.get<std::string>()).value();
        return std::string(bytes.begin(), bytes.end());
    };
    auto rid = call_plugin(plugin, "fetch", config("/echo"));
    ASSERT_TRUE(rid) << rid.error();
    auto head = call_plugin(plugin, "fetch_send", {{"rid", *rid}});
    ASSERT_TRUE(head) << head.error();
    EXPECT_EQ((*head)["status"], 200);
    EXPECT_EQ((*head)["statusText"], "OK");
    EXPECT_EQ((*head)["url"], server.url("/echo"));
    // Two strings in braces make a JSON array, not an object, so this looks for one [name, value]
    // pair in the list.
    EXPECT_TRUE(std::find((*head)["headers"].begin(), (*head)["headers"].end(),
                          Json({"Content-Type", "text/plain"})) != (*head)["headers"].end());
    EXPECT_EQ(body_text((*head)["body"]), "POST hi");
    // The whole body came with the head, so there is nothing left to fetch by id.
    EXPECT_FALSE(head->contains("rid"));
    EXPECT_EQ(server.requests().at(0).headers.at("x-trace"), "1");

    // The echo body is "POST hi": 7 bytes, one more than this plug-in hands over inline.
    HttpPluginOptions options{runtime, resources, [this](std::string_view url) { return url.rfind(server.url("/"), 0) == 0; }};
    options.inline_body_bytes = 6;
    HttpPlugin by_id{std::move(options)};
    rid = call_plugin(by_id, "fetch", config("/echo"));
    ASSERT_TRUE(rid) << rid.error();
    head = call_plugin(by_id, "fetch_send", {{"rid", *rid}});
    ASSERT_TRUE(head) << head.error();
    EXPECT_FALSE(head->contains("body"));
    // This id comes from the head and names the waiting body; it is the one to pass on, not the id
    // that `fetch` gave.
    auto body = call_plugin(by_id, "fetch_read_body", {{"rid", (*head)["rid"]}});
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(body_text(*body), "POST hi");
    // Reading frees the body.
    EXPECT_FALSE(call_plugin(by_id, "fetch_read_body", {{"rid", (*head)["rid"]}}));
}

TEST_F(HttpPluginCommands, a_request_can_be_made_and_sent_in_one_call_under_the_same_checks) {
    // No `rid` here: the config goes straight to `fetch_send`, which must apply the method, header
    // and scope rules by itself.
    auto answer = call_plugin(plugin, "fetch_send", config("/echo"));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["status"], 200);
    auto body = decode_base64((*answer)["body"].get<std::string>()).value();
    EXPECT_EQ(std::string(body.begin(), body.end()), "POST hi");
    EXPECT_EQ(server.requests().at(0).headers.at("x-trace"), "1");

    auto refused = call_plugin(plugin, "fetch_send", {{"clientConfig", {{"url", "https://elsewhere.example/x"}}}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "url not allowed on the configured scope: https://elsewhere.example/x");
    // The error names the command that was called, so the same check reads `fetch_send` here and
    // `fetch` in the tests below.
    refused = call_plugin(plugin, "fetch_send", config("/echo", {{"method", "CONNECT"}}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "invalid args `clientConfig` for command `fetch_send`: method not allowed: CONNECT");
    // The one request is the successful one at the top; neither refusal reached the server.
    EXPECT_EQ(server.requests().size(), 1u);
    // It never had an id: the next one made is the first.
    EXPECT_EQ(call_plugin(plugin, "fetch", config("/echo")).value(), 1);
}

TEST_F(HttpPluginCommands, an_out_of_scope_fetch_is_refused_with_no_request_made) {
    // The config has a url and nothing else, so the scope check is the only thing that can be
    // reported.
    auto refused = call_plugin(plugin, "fetch", {{"clientConfig", {{"url", "https://elsewhere.example/x"}}}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "url not allowed on the configured scope: https://elsewhere.example/x");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpPluginCommands, malformed_configs_are_refused) {
    // In order: no config at all, a config with no url, a header value whose line break would
    // begin a second header, and data that does not decode.
    const Json cases[] = {
        Json::object(),
        {{"clientConfig", {{"method", "GET"}}}},
        config("/echo", {{"headers", Json::array({Json::array({"X-Evil", "a\r\nInjected: yes"})})}}),
        config("/echo", {{"data", "not base64!"}}),
    };
    for (const auto& args : cases)
        EXPECT_FALSE(call_plugin(plugin, "fetch", args)) << args.dump();
}

// What a browser never lets a page send, refused before any connection.
TEST_F(HttpPluginCommands, methods_and_headers_that_change_the_request_itself_are_refused) {
    // The expected texts show how names are compared. Methods are upper-cased first, so "trace" is
    // reported as TRACE and the "X: y" inside the first case as "X: Y". Header names match in
    // either case but are reported as the page wrote them, as `content-length` shows.
    const std::pair<Json, std::string> cases[] = {
        {{{"method", "GET / HTTP/1.1\r\nX: y\r\n\r\nGET"}}, "method not allowed: GET / HTTP/1.1\r\nX: Y\r\n\r\nGET"},
        {{{"method", "GET\n"}}, "method not allowed: GET\n"},
        {{{"method", "CONNECT"}}, "method not allowed: CONNECT"},
        {{{"method", "trace"}}, "method not allowed: TRACE"},
        {{{"headers", Json::array({Json::array({"Host", "evil.example"})})}}, "header not allowed: Host"},
        {{{"headers", Json::array({Json::array({"content-length", "0"})})}}, "header not allowed: content-length"},
        {{{"headers", Json::array({Json::array({"Transfer-Encoding", "chunked"})})}},
         "header not allowed: Transfer-Encoding"},
        {{{"headers", Json::array({Json::array({"Connection", "close"})})}}, "header not allowed: Connection"},
        {{{"headers", Json::array({Json::array({"Proxy-Authorization", "x"})})}},
         "header not allowed: Proxy-Authorization"},
        {{{"headers", Json::array({Json::array({"Bad Name", "x"})})}}, "invalid header Bad Name"},
    };
    for (const auto& [extra, detail] : cases) {
        auto refused = call_plugin(plugin, "fetch", config("/echo", extra));
        ASSERT_FALSE(refused) << extra.dump();
        EXPECT_EQ(refused.error(), "invalid args `clientConfig` for command `fetch`: " + detail);
    }
    EXPECT_TRUE(server.requests().empty());
    // A method outside the refused ones still gets an id, so the checks above don't pass merely
    // because everything is turned down.
    EXPECT_TRUE(call_plugin(plugin, "fetch", config("/echo", {{"method", "PATCH"}})));
}

TEST_F(HttpPluginCommands, a_slow_answer_or_a_long_body_ends_in_an_error) {
    // The limits are 300 ms for the request and 4 bytes for the body: /slow outlasts the first and
    // the 7-byte echo exceeds the second.
    HttpPlugin bounded{{runtime, resources, [this](std::string_view url) { return url.rfind(server.url("/"), 0) == 0; },
                        std::chrono::milliseconds(300), 4}};
    const auto send = [&](const std::string& path, Json extra = Json::object()) {
        auto rid = call_plugin(bounded, "fetch", config(path, std::move(extra)));
        // EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and
        // can't be used in a function that returns one.
        EXPECT_TRUE(rid) << rid.error();
        return call_plugin(bounded, "fetch_send", {{"rid", *rid}});
    };
    const auto begun = std::chrono::steady_clock::now();
    // A connect timeout of 0 would lift libcurl's bound; it keeps the default.
    auto slow = send("/slow", {{"connectTimeout", 0}});
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error().rfind("http request failed: Timeout", 0), 0u) << slow.error();
    // Three seconds leaves a slow machine room above the 300 ms limit, yet is well under the 10
    // seconds after which the harness gives up waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(3));

    auto long_body = send("/echo");
    ASSERT_FALSE(long_body);
    EXPECT_EQ(long_body.error(), "http_response_too_large: the response body is larger than 4 bytes");
}

// A page's own bound holds one request below the plug-in's; it never lifts
// the plug-in's bound, and what is not a positive count is refused.
TEST_F(HttpPluginCommands, a_request_body_bound_lowers_the_plugins_own_and_never_raises_it) {
    HttpPlugin bounded{{runtime, resources, [this](std::string_view url) { return url.rfind(server.url("/"), 0) == 0; },
                        std::chrono::seconds(10), 6}};
    const auto send = [&](HttpPlugin& target, Json limit) {
        auto rid = call_plugin(target, "fetch", config("/echo", {{"maxBodyBytes", std::move(limit)}}));
        EXPECT_TRUE(rid) << rid.error();
        return call_plugin(target, "fetch_send", {{"rid", *rid}});
    };
    // The echo body is "POST hi": 7 bytes.
    const std::tuple<HttpPlugin*, Json, std::string> cases[] = {
        {&plugin, 4, "http_response_too_large: the response body is larger than 4 bytes"},
        {&plugin, 7, ""},
        {&bounded, 5, "http_response_too_large: the response body is larger than 5 bytes"},
        {&bounded, 1000, "http_response_too_large: the response body is larger than 6 bytes"},
    };
    for (const auto& [target, limit, error] : cases) {
        auto answer = send(*target, limit);
        // An empty error text marks the case that must succeed.
        if (error.empty()) {
            ASSERT_TRUE(answer) << answer.error();
            EXPECT_EQ((*answer)["status"], 200);
        } else {
            ASSERT_FALSE(answer) << limit;
            EXPECT_EQ(answer.error(), error);
        }
    }
    // Zero, a negative number, a fraction and a number written as a string are all turned down by
    // `fetch`, before there is an id to send.
    for (const Json& limit : {Json(0), Json(-1), Json(1.5), Json("10")}) {
        auto refused = call_plugin(plugin, "fetch", config("/echo", {{"maxBodyBytes", limit}}));
        ASSERT_FALSE(refused) << limit;
        EXPECT_EQ(refused.error(),
                  "invalid args `clientConfig` for command `fetch`: maxBodyBytes must be a positive integer");
    }
}

TEST_F(HttpPluginCommands, requests_still_running_stop_when_the_application_ends) {
    auto owned = std::make_unique<HttpPlugin>(
        HttpPluginOptions{runtime, resources, [this](std::string_view url) { return url.rfind(server.url("/"), 0) == 0; }});
    auto rid = call_plugin(*owned, "fetch", config("/slow"));
    ASSERT_TRUE(rid);
    // Starts the call without waiting for it, which leaves this thread free to stop the plug-in
    // while the request is under way.
    testing::PendingAnswer sending(*owned, "fetch_send", {{"rid", *rid}});
    // Gives the request time to reach /slow, so that stop() meets a running transfer and not one
    // that has yet to begin.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto begun = std::chrono::steady_clock::now();
    owned->stop();
    auto answer = sending.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "request_cancelled");
    // /slow would not answer by itself before the fixture is destroyed, so a quick end can only
    // come from stop().
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2));
}

TEST_F(HttpPluginCommands, cancelling_a_running_request_rejects_it_and_frees_its_id) {
    auto rid = call_plugin(plugin, "fetch", config("/slow"));
    ASSERT_TRUE(rid);
    testing::PendingAnswer sending(plugin, "fetch_send", {{"rid", *rid}});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(call_plugin(plugin, "fetch_cancel", {{"rid", *rid}}));
    // Two answers are involved: `fetch_cancel` succeeds on its own account, and the call that was
    // waiting gets the error.
    auto answer = sending.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "request_cancelled");
    // Sending again with the same id fails, since a cancelled request can't be restarted.
    EXPECT_FALSE(call_plugin(plugin, "fetch_send", {{"rid", *rid}}));
}

} // namespace
} // namespace vt

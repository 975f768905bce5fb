#include "framework/plugins/http/http_plugin.hpp"
#include "framework/plugins/support/base64.hpp"
#include "loopback_server.hpp"
#include "plugin_harness.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace vt {
namespace {

using testing::call_plugin;
using testing::http_answer;

class HttpPluginCommands : public ::testing::Test {
  protected:
    testing::LoopbackServer server{[this](const testing::ReceivedRequest& request) {
        if (request.path == "/empty")
            return http_answer(204, "No Content", "");
        if (request.path == "/slow") {
            while (!server.stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return http_answer(200, "OK", request.method + " " + request.body, {"Content-Type: text/plain"});
    }};
    std::shared_ptr<testing::ThreadRuntime> runtime = std::make_shared<testing::ThreadRuntime>();
    std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
    HttpPlugin plugin{
        {runtime, resources, [this](std::string_view url) { return url.rfind(server.url("/"), 0) == 0; }}};

    Json config(const std::string& path, Json extra = Json::object()) {
        Json client = {{"method", "POST"},
                       {"url", server.url(path)},
                       {"headers", Json::array({Json::array({"X-Trace", "1"})})},
                       {"data", encode_base64(std::vector<std::uint8_t>{'h', 'i'})}};
        client.update(extra);
        return {{"clientConfig", client}};
    }
};

TEST_F(HttpPluginCommands, fetch_send_and_read_body_give_the_answer) {
    auto rid = call_plugin(plugin, "fetch", config("/echo"));
    ASSERT_TRUE(rid) << rid.error();
    auto head = call_plugin(plugin, "fetch_send", {{"rid", *rid}});
    ASSERT_TRUE(head) << head.error();
    EXPECT_EQ((*head)["status"], 200);
    EXPECT_EQ((*head)["statusText"], "OK");
    EXPECT_EQ((*head)["url"], server.url("/echo"));
    EXPECT_TRUE(std::find((*head)["headers"].begin(), (*head)["headers"].end(),
                          Json({"Content-Type", "text/plain"})) != (*head)["headers"].end());
    auto body = call_plugin(plugin, "fetch_read_body", {{"rid", (*head)["rid"]}});
    ASSERT_TRUE(body) << body.error();
    auto bytes = decode_base64(body->get<std::string>()).value();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "POST hi");
    EXPECT_EQ(server.requests().at(0).headers.at("x-trace"), "1");
    // Reading frees the body.
    EXPECT_FALSE(call_plugin(plugin, "fetch_read_body", {{"rid", (*head)["rid"]}}));
}

TEST_F(HttpPluginCommands, an_out_of_scope_fetch_is_refused_with_no_request_made) {
    auto refused = call_plugin(plugin, "fetch", {{"clientConfig", {{"url", "https://elsewhere.example/x"}}}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "url not allowed on the configured scope: https://elsewhere.example/x");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpPluginCommands, malformed_configs_are_refused) {
    const Json cases[] = {
        Json::object(),
        {{"clientConfig", {{"method", "GET"}}}},
        config("/echo", {{"headers", Json::array({Json::array({"X-Evil", "a\r\nInjected: yes"})})}}),
        config("/echo", {{"data", "not base64!"}}),
    };
    for (const auto& args : cases)
        EXPECT_FALSE(call_plugin(plugin, "fetch", args)) << args.dump();
}

TEST_F(HttpPluginCommands, cancelling_a_running_request_rejects_it_and_frees_its_id) {
    auto rid = call_plugin(plugin, "fetch", config("/slow"));
    ASSERT_TRUE(rid);
    testing::PendingAnswer sending(plugin, "fetch_send", {{"rid", *rid}});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(call_plugin(plugin, "fetch_cancel", {{"rid", *rid}}));
    auto answer = sending.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "request_cancelled");
    EXPECT_FALSE(call_plugin(plugin, "fetch_send", {{"rid", *rid}}));
}

} // namespace
} // namespace vt

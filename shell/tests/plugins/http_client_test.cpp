#include "framework/plugins/http/http_client.hpp"
#include "framework/plugins/http/curl_library.hpp"
#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace vt::http {
namespace {

using testing::http_answer;
using testing::LoopbackServer;
using testing::ReceivedRequest;

std::string body_text(const HttpResponse& response) {
    return {response.body.begin(), response.body.end()};
}

// Compares names exactly, case included, and returns the first match. An absent header gives an
// empty string, the same as an empty value.
std::string header(const HttpResponse& response, const std::string& name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name)
            return value;
    }
    return {};
}

class HttpClient : public ::testing::Test {
  protected:
    // The client honours proxy variables; tests must stay on loopback.
    void SetUp() override {
        // Both spellings are cleared, since either could send the requests through a proxy.
        for (const char* name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
    }

    LoopbackServer server{[this](const ReceivedRequest& request) { return answer(request); }};
    // In scope: this server under 127.0.0.1. The same server under "localhost"
    // stands for another host.
    UrlCheck in_scope = [this](std::string_view url) {
        // A prefix test. The slash after the port matters: without it, port 4000 would also admit
        // a URL on port 40001.
        return url.rfind("http://127.0.0.1:" + std::to_string(server.port()) + "/", 0) == 0;
    };
    // Is not cancelled by any test, for requests that should run to their end.
    CancelToken no_cancel;

    std::string other_host(const std::string& path) const {
        return "http://localhost:" + std::to_string(server.port()) + path;
    }

    // Chooses the reply by path. The echo reply repeats method and body, so a test can see what a
    // redirect turned the request into; unknown paths get a 404.
    std::string answer(const ReceivedRequest& request) {
        if (request.path == "/hello")
            return http_answer(200, "OK", "hello", {"X-Answer: 42"});
        if (request.path == "/echo")
            return http_answer(201, "Created", request.method + ":" + request.body);
        if (request.path == "/to-hello")
            return http_answer(302, "Found", "", {"Location: /hello"});
        if (request.path == "/see-other")
            return http_answer(303, "See Other", "", {"Location: /echo"});
        if (request.path == "/to-other-host")
            return http_answer(302, "Found", "", {"Location: " + other_host("/hello")});
        if (request.path == "/loop")
            return http_answer(302, "Found", "", {"Location: /loop"});
        // 3 << 20 is 3145728 bytes, between the two limits that the body size test sets.
        if (request.path == "/large")
            return http_answer(200, "OK", std::string(3 << 20, 'x'));
        if (request.path == "/slow") {
            // Holds the reply back until the server is stopping, so a waiting client can get away
            // only by cancelling, and the loop still ends at teardown.
            while (!server.stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return http_answer(200, "OK", "late");
        }
        return http_answer(404, "Not Found", "");
    }
};

TEST_F(HttpClient, answers_status_text_headers_and_body) {
    HttpRequest request;
    request.url = server.url("/hello");
    auto response = send_http_request(request, in_scope, no_cancel);
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->status_text, "OK");
    EXPECT_EQ(header(*response, "X-Answer"), "42");
    EXPECT_EQ(body_text(*response), "hello");
}

TEST_F(HttpClient, an_out_of_scope_url_is_refused_before_any_connection) {
    HttpRequest request;
    request.url = other_host("/hello");
    auto response = send_http_request(request, in_scope, no_cancel);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error(), "url not allowed on the configured scope: " + other_host("/hello"));
    // The server also answers under the refused name, so an attempted request would have been
    // recorded here.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClient, a_redirect_within_scope_is_followed) {
    HttpRequest request;
    request.url = server.url("/to-hello");
    auto response = send_http_request(request, in_scope, no_cancel);
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 200);
    // The response carries the address finally reached, not the one asked for.
    EXPECT_EQ(response->url, server.url("/hello"));
    EXPECT_EQ(body_text(*response), "hello");
}

TEST_F(HttpClient, a_redirect_to_an_out_of_scope_host_is_refused_without_reaching_it) {
    HttpRequest request;
    request.url = server.url("/to-other-host");
    auto response = send_http_request(request, in_scope, no_cancel);
    ASSERT_FALSE(response);
    // The error names the redirect's target, which is the URL that failed the scope check, not the
    // one requested.
    EXPECT_EQ(response.error(), "url not allowed on the configured scope: " + other_host("/hello"));
    // One request means that the redirect itself arrived but its target was not contacted.
    ASSERT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpClient, a_request_with_authorization_gets_the_redirect_itself) {
    HttpRequest request;
    request.url = server.url("/to-hello");
    request.headers = {{"Authorization", "Bearer secret"}};
    auto response = send_http_request(request, in_scope, no_cancel);
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 302);
    EXPECT_EQ(header(*response, "Location"), "/hello");
    // The 302 is handed back to the caller, so the credential is not sent on to a second address.
    ASSERT_EQ(server.requests().size(), 1u);
    // The server's record keeps header names in lower case, unlike the response headers above.
    EXPECT_EQ(server.requests()[0].headers.at("authorization"), "Bearer secret");
}

TEST_F(HttpClient, see_other_turns_a_post_into_a_get_without_its_body) {
    HttpRequest request;
    request.method = "POST";
    request.url = server.url("/see-other");
    request.headers = {{"Content-Type", "text/plain"}};
    request.body = std::vector<std::uint8_t>{'d', 'a', 't', 'a'};
    auto response = send_http_request(request, in_scope, no_cancel);
    ASSERT_TRUE(response) << response.error();
    // The echo reply is method, colon, body: nothing after the colon means that the body was
    // dropped.
    EXPECT_EQ(body_text(*response), "GET:");
    EXPECT_EQ(server.requests()[0].body, "data");
    // The content type described the dropped body, so it must not be sent with the second request.
    EXPECT_EQ(server.requests()[1].headers.count("content-type"), 0u);
}

TEST_F(HttpClient, endless_redirects_stop_at_the_limit) {
    HttpRequest request;
    request.url = server.url("/loop");
    request.max_redirections = 3;
    auto response = send_http_request(request, in_scope, no_cancel);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error(), "http request failed: too many redirects");
    // The first request plus three followed redirects; the fourth redirect is the one that fails.
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(HttpClient, cancelling_ends_a_request_that_is_waiting) {
    HttpRequest request;
    request.url = server.url("/slow");
    CancelToken cancel;
    std::thread canceller([&] {
        // Gives the request time to reach the server and be waiting when the cancel comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel.cancel();
    });
    const auto begun = std::chrono::steady_clock::now();
    auto response = send_http_request(request, in_scope, cancel);
    // Joined before the assertions, because a failing ASSERT returns at once and destroying a
    // thread that is still joinable ends the program.
    canceller.join();
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error(), "request_cancelled");
    // The server would not answer by itself, so the bound shows that the cancel interrupts the
    // wait.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(4));
}

TEST_F(HttpClient, a_proxy_from_the_environment_is_used) {
    ::setenv("http_proxy", server.url("").c_str(), 1);
    HttpRequest request;
    // Names under .invalid are reserved and do not resolve, so this can succeed only by way of the
    // proxy.
    request.url = "http://service.invalid/hello";
    auto response = send_http_request(
        request, [](std::string_view) { return true; }, no_cancel);
    ::unsetenv("http_proxy");
    // The variable is already unset at this point, so a failure here does not leave it to other
    // code in the process.
    ASSERT_TRUE(response) << response.error();
    ASSERT_EQ(server.requests().size(), 1u);
    // A proxy receives the full URL in the request line, where an ordinary server would see only
    // the path.
    EXPECT_EQ(server.requests()[0].path, "http://service.invalid/hello");
}

TEST_F(HttpClient, progress_counts_only_the_final_body) {
    HttpRequest request;
    request.url = server.url("/to-hello");
    std::vector<std::optional<std::uint64_t>> starts;
    std::size_t received = 0;
    TransferObserver observer{[&](std::optional<std::uint64_t> length) { starts.push_back(length); },
                              [&](std::size_t chunk) { received += chunk; }};
    auto response = send_http_request(request, in_scope, no_cancel, &observer);
    ASSERT_TRUE(response) << response.error();
    // One entry of 5, the length of hello. If the redirect's own reply were reported too, there
    // would be a second entry.
    EXPECT_EQ(starts, (std::vector<std::optional<std::uint64_t>>{5u}));
    EXPECT_EQ(received, 5u);
}

TEST_F(HttpClient, a_body_past_the_limit_fails_the_request) {
    HttpRequest request;
    request.url = server.url("/large");
    // 1 << 20 is 1048576 bytes, the number repeated in the error below, and the body is three
    // times that.
    request.max_body_bytes = 1 << 20;
    auto response = send_http_request(request, in_scope, no_cancel);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error(), "http_response_too_large: the response body is larger than 1048576 bytes");

    // 4194304 bytes leave room for the same body, which shows that the limit caused the failure
    // and not the size as such.
    request.max_body_bytes = 4 << 20;
    EXPECT_TRUE(send_http_request(request, in_scope, no_cancel));
}

TEST_F(HttpClient, the_scope_is_asked_about_the_url_as_it_is_requested) {
    // A scope that a raw spelling passes but the URL libcurl requests does not.
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    // Admits the raw spelling of the URL below, so a check on the unresolved text would let it
    // pass.
    const UrlCheck public_only = [&](std::string_view url) { return url.rfind(base + "/public/", 0) == 0; };
    HttpRequest request;
    // Resolving the dot segments gives /hello, which lies outside /public/.
    request.url = base + "/public/../hello";
    auto response = send_http_request(request, public_only, no_cancel);
    ASSERT_FALSE(response);
    // The error still quotes the URL as the caller wrote it, not the resolved form that was
    // checked.
    EXPECT_EQ(response.error(), scope_error(request.url));
    EXPECT_TRUE(server.requests().empty());
}

// libcurl is loaded on the first request; a library that cannot serve is
// reported by name rather than left to fail later.
TEST(CurlLibrary, a_library_that_cannot_serve_is_named_in_the_error) {
    struct Case {
        std::string soname;
        std::string reported;
    };
    // The first name cannot be loaded at all. The second loads but is not libcurl, so the failure
    // comes at the lookup of its first missing function.
    for (const Case& c : {Case{"libvantrel-no-such-curl.so.4", "cannot load libvantrel-no-such-curl.so.4"},
                          Case{"libc.so.6", "libc.so.6 has no curl_global_init"}}) {
        auto loaded = load_curl_library(c.soname);
        ASSERT_FALSE(loaded) << c.soname;
        // Looks for the text anywhere in the error, since the message may carry more detail around
        // it.
        EXPECT_NE(loaded.error().find(c.reported), std::string::npos) << loaded.error();
    }
}

} // namespace
} // namespace vt::http

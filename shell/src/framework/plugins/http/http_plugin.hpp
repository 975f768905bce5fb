#pragma once

// The "http" plug-in: the page's fetch through the shell.
//
//   fetch {clientConfig: {method, url, headers: [[name, value]...], data: Base64 | null,
//          connectTimeout?: ms, maxRedirections?, maxBodyBytes?}}  -> request rid
//       The method must be one token and not CONNECT, TRACE or TRACK; headers
//       a browser keeps from pages (Host, Content-Length, Connection, Cookie,
//       Proxy-*, Sec-*, ...) are refused. maxBodyBytes lowers the plug-in's
//       body bound for this request: the transfer stops, and fetch_send fails
//       "http_response_too_large: ...", as soon as the body would pass it.
//   fetch_send {rid}        -> {status, statusText, url, headers: [[name, value]...], body: Base64}
//                              for a body up to inline_body_bytes, else {..., rid: body rid}
//   fetch_send {clientConfig} -> the same, for a request made and sent at once (one that the
//                              page cannot cancel; the shell's stop still ends it)
//   fetch_read_body {rid}   -> Base64 of the body (the body rid is freed)
//   fetch_cancel {rid}      -> null; a running request stops and its rid is freed
//   fetch_cancel_body {rid} -> null; the body is dropped
//
// The URL scope is checked when the request is made and on every redirect.

#include "common/ipc.hpp"
#include "framework/plugins/http/http_client.hpp"
#include "framework/plugins/support/resource_table.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vt {

struct HttpPluginOptions {
    std::shared_ptr<Runtime> runtime;
    std::shared_ptr<ResourceTable> resources;
    http::UrlCheck url_allowed;
    // Bounds of every page request: the whole exchange, and the body held.
    std::chrono::milliseconds timeout{std::chrono::minutes(5)};
    std::uint64_t max_body_bytes = std::uint64_t{256} << 20;
    // Bodies up to this size come with fetch_send's answer, which spares the
    // page a second call for every ordinary service answer.
    std::uint64_t inline_body_bytes = std::uint64_t{1} << 20;
    // Release builds reach their service over https only.
    bool https_only = false;
};

// A request made but not yet finished; fetch_cancel reaches it through the
// resource table, and the plug-in's end through its list of those in flight.
struct PendingRequest final : Resource {
    http::HttpRequest request;
    http::CancelToken cancel;
};

class HttpPlugin final : public Plugin {
  public:
    explicit HttpPlugin(HttpPluginOptions options);
    ~HttpPlugin() override;

    std::string name() const override { return "http"; }
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;
    // Requests still running are cancelled, so the threads carrying them end
    // now rather than when their servers let go.
    void stop() override;

    // Gives the page window.__VANTREL_HTTP__.fetch(input, init), which
    // answers a standard Response built from the commands above.
    static std::string_view startup_script();

  private:
    Result<std::shared_ptr<PendingRequest>> make_request(const std::string& command, const Json& args);
    Result<Json> fetch(const std::string& command, const Json& args);
    void send(const std::string& command, const Json& args, IpcReply reply);
    Result<Json> read_body(const std::string& command, const Json& args);
    Result<Json> cancel(const std::string& command, const Json& args);

    struct InFlight {
        std::mutex mutex;
        std::vector<std::weak_ptr<PendingRequest>> requests;
    };

    HttpPluginOptions m_options;
    std::shared_ptr<InFlight> m_in_flight;
};

} // namespace vt

#pragma once

// The "http" plug-in: the page's fetch through the shell.
//
//   fetch {clientConfig: {method, url, headers: [[name, value]...], data: Base64 | null,
//          connectTimeout?: ms, maxRedirections?}}                 -> request rid
//   fetch_send {rid}        -> {status, statusText, url, headers: [[name, value]...], rid: body rid}
//   fetch_read_body {rid}   -> Base64 of the body (the body rid is freed)
//   fetch_cancel {rid}      -> null; a running request stops and its rid is freed
//   fetch_cancel_body {rid} -> null; the body is dropped
//
// The URL scope is checked when the request is made and on every redirect.

#include "common/ipc.hpp"
#include "framework/plugins/http/http_client.hpp"
#include "framework/plugins/support/resource_table.hpp"

#include <memory>
#include <string>

namespace vt {

struct HttpPluginOptions {
    std::shared_ptr<Runtime> runtime;
    std::shared_ptr<ResourceTable> resources;
    http::UrlCheck url_allowed;
};

class HttpPlugin final : public Plugin {
  public:
    explicit HttpPlugin(HttpPluginOptions options) : m_options(std::move(options)) {}

    std::string name() const override { return "http"; }
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;

    // Gives the page window.__VANTREL_HTTP__.fetch(input, init), which
    // answers a standard Response built from the commands above.
    static std::string_view startup_script();

  private:
    Result<Json> fetch(const std::string& command, const Json& args);
    void send(const std::string& command, const Json& args, IpcReply reply);
    Result<Json> read_body(const std::string& command, const Json& args);
    Result<Json> cancel(const std::string& command, const Json& args);

    HttpPluginOptions m_options;
};

} // namespace vt

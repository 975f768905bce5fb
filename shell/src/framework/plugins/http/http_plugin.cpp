#include "framework/plugins/http/http_plugin.hpp"

#include "framework/plugins/support/base64.hpp"
#include "framework/plugins/support/plugin_args.hpp"

#include <algorithm>
#include <cctype>

namespace vt {
namespace {

// A request made but not yet finished; fetch_cancel reaches it through here.
struct PendingRequest final : Resource {
    http::HttpRequest request;
    http::CancelToken cancel;
};

struct ResponseBody final : Resource {
    std::vector<std::uint8_t> bytes;
};

Result<http::HttpRequest> decode_client_config(const PluginArgs& args) {
    const Json& config = args.value("clientConfig");
    if (!config.is_object())
        return fail(args.invalid("clientConfig", "expected an object"));
    PluginArgs fields("fetch", config);

    http::HttpRequest request;
    auto url = fields.string("url");
    if (!url)
        return fail(url.error());
    request.url = *url;
    auto method = fields.optional_string("method");
    if (!method)
        return fail(method.error());
    request.method = method->value_or("GET");
    for (auto& c : request.method)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const Json& headers = fields.value("headers");
    if (!headers.is_null()) {
        if (!headers.is_array())
            return fail(args.invalid("clientConfig", "headers must be a list of pairs"));
        for (const auto& pair : headers) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                return fail(args.invalid("clientConfig", "headers must be a list of pairs"));
            }
            const auto name = pair[0].get<std::string>();
            const auto value = pair[1].get<std::string>();
            // A header line must stay one line.
            if (name.find_first_of("\r\n:") != std::string::npos ||
                value.find_first_of("\r\n") != std::string::npos) {
                return fail(args.invalid("clientConfig", "invalid header " + name));
            }
            request.headers.emplace_back(name, value);
        }
    }
    const Json& data = fields.value("data");
    if (data.is_string()) {
        auto bytes = decode_base64(data.get<std::string>());
        if (!bytes)
            return fail(args.invalid("clientConfig", "data must be Base64"));
        request.body = std::move(*bytes);
    } else if (!data.is_null()) {
        return fail(args.invalid("clientConfig", "data must be Base64"));
    }
    if (const Json& timeout = fields.value("connectTimeout"); timeout.is_number_unsigned()) {
        request.connect_timeout = std::chrono::milliseconds(timeout.get<std::uint64_t>());
    }
    if (const Json& redirects = fields.value("maxRedirections"); redirects.is_number_unsigned()) {
        request.max_redirections =
            static_cast<int>(std::min<std::uint64_t>(redirects.get<std::uint64_t>(), 50));
    }
    return request;
}

Json header_pairs(const http::HeaderList& headers) {
    Json pairs = Json::array();
    for (const auto& [name, value] : headers)
        pairs.push_back(Json::array({name, value}));
    return pairs;
}

} // namespace

void HttpPlugin::invoke(const std::string& command, IpcCall call, IpcReply reply) {
    const Json& args = call.payload.json;
    if (command == "fetch")
        return reply(fetch(command, args));
    if (command == "fetch_send")
        return send(command, args, std::move(reply));
    if (command == "fetch_read_body")
        return reply(read_body(command, args));
    if (command == "fetch_cancel" || command == "fetch_cancel_body")
        return reply(cancel(command, args));
    reply(fail("Command plugin:http|" + command + " not found"));
}

Result<Json> HttpPlugin::fetch(const std::string& command, const Json& args) {
    auto request = decode_client_config(PluginArgs(command, args));
    if (!request)
        return fail(request.error());
    if (!m_options.url_allowed(request->url))
        return fail(http::scope_error(request->url));
    auto pending = std::make_shared<PendingRequest>();
    pending->request = std::move(*request);
    return Json(m_options.resources->add(std::move(pending)));
}

void HttpPlugin::send(const std::string& command, const Json& args, IpcReply reply) {
    auto rid = PluginArgs(command, args).rid();
    if (!rid)
        return reply(fail(rid.error()));
    auto pending = m_options.resources->get<PendingRequest>(*rid);
    if (!pending)
        return reply(fail("resource id " + std::to_string(*rid) + " is invalid"));

    m_options.runtime->spawn([resources = m_options.resources, allowed = m_options.url_allowed, pending,
                              rid = *rid, reply = std::move(reply)]() {
        auto response = http::send_http_request(pending->request, allowed, pending->cancel);
        // The request is done either way; cancelling it now has nothing to stop.
        (void)resources->take(rid);
        if (!response)
            return reply(fail(response.error()));
        auto body = std::make_shared<ResponseBody>();
        body->bytes = std::move(response->body);
        reply(Json{{"status", response->status},
                   {"statusText", response->status_text},
                   {"url", response->url},
                   {"headers", header_pairs(response->headers)},
                   {"rid", resources->add(std::move(body))}});
    });
}

Result<Json> HttpPlugin::read_body(const std::string& command, const Json& args) {
    auto rid = PluginArgs(command, args).rid();
    if (!rid)
        return fail(rid.error());
    auto body = m_options.resources->get<ResponseBody>(*rid);
    if (!body)
        return fail("resource id " + std::to_string(*rid) + " is invalid");
    (void)m_options.resources->take(*rid);
    return Json(encode_base64(body->bytes));
}

Result<Json> HttpPlugin::cancel(const std::string& command, const Json& args) {
    auto rid = PluginArgs(command, args).rid();
    if (!rid)
        return fail(rid.error());
    // Each command frees only its own kind, so a stray id cannot drop an
    // unrelated object such as an offered update.
    if (command == "fetch_cancel") {
        if (auto pending = m_options.resources->get<PendingRequest>(*rid)) {
            pending->cancel.cancel();
            (void)m_options.resources->take(*rid);
        }
    } else if (m_options.resources->get<ResponseBody>(*rid)) {
        (void)m_options.resources->take(*rid);
    }
    return Json(nullptr);
}

} // namespace vt

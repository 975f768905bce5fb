/*
 * Carries out a page's HTTP requests and hands the answers back as JSON. A request is decoded,
 * checked against the URL scope, then parked in the shared resource table under a number or sent
 * at once. Sending runs in a task of the runtime, which performs the exchange, frees the request's
 * number and answers with the body inline or with a new number for a large one, to be collected by
 * a later call. Stopping reaches requests through a separate list of weak pointers, guarded by a
 * mutex.
 */
#include "framework/plugins/http/http_plugin.hpp"

#include "framework/plugins/support/base64.hpp"
#include "framework/plugins/support/plugin_args.hpp"

#include "common/text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <optional>

namespace vt {
namespace {


// A body too large for the answer itself, kept in the resource table until the page reads or
// cancels it.
struct ResponseBody final : Resource {
    std::vector<std::uint8_t> bytes;
};

// RFC 9110 token characters: a method is one word, nothing that could end
// the request line.
bool is_token(std::string_view text) {
    constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
    });
}

// What a browser never lets a page send: methods that tunnel or echo, and
// headers that would change where or how the request goes.
bool forbidden_method(std::string_view method) {
    return method == "CONNECT" || method == "TRACE" || method == "TRACK";
}

// Header names have no case, so the name is lowered before it meets the list, whose entries must
// stay lower case. The two prefixes cover whole families: "Sec-Fetch-Mode" becomes
// "sec-fetch-mode" and is refused without being listed.
bool forbidden_header(std::string_view name) {
    static constexpr std::array<std::string_view, 21> names = {
        "accept-charset", "accept-encoding", "access-control-request-headers", "access-control-request-method",
        "connection", "content-length", "cookie", "cookie2", "date", "dnt", "expect", "host", "keep-alive",
        "origin", "referer", "set-cookie", "te", "trailer", "transfer-encoding", "upgrade", "via"};
    const std::string lowered = lower_ascii(name);
    return std::find(names.begin(), names.end(), lowered) != names.end() || lowered.starts_with("proxy-") ||
           lowered.starts_with("sec-");
}

// Stops at the first field that does not fit. A wrongly typed connectTimeout or maxRedirections is
// the exception: it is ignored and the default stays. The URL scope and the plug-in's own bounds
// are left to make_request.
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
    // Raised before the checks below, which compare in upper case, so "trace" is refused as TRACE
    // and "post" is sent as POST.
    for (auto& c : request.method)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!is_token(request.method) || forbidden_method(request.method))
        return fail(args.invalid("clientConfig", "method not allowed: " + request.method));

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
            if (!is_token(name) || value.find_first_of("\r\n") != std::string::npos ||
                value.find('\0') != std::string::npos) {
                return fail(args.invalid("clientConfig", "invalid header " + name));
            }
            if (forbidden_header(name))
                return fail(args.invalid("clientConfig", "header not allowed: " + name));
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
    // Zero would mean no bound at all to libcurl; zero and less keep the default.
    if (const Json& timeout = fields.value("connectTimeout");
        timeout.is_number_unsigned() && timeout.get<std::uint64_t>() > 0) {
        request.connect_timeout = std::chrono::milliseconds(timeout.get<std::uint64_t>());
    }
    // The page may hold a request to less than the plug-in's own bound (an
    // image it refuses past 10 MiB), so neither process buffers more.
    if (const Json& limit = fields.value("maxBodyBytes"); !limit.is_null()) {
        if (!limit.is_number_integer() || limit.get<std::int64_t>() <= 0)
            return fail(args.invalid("clientConfig", "maxBodyBytes must be a positive integer"));
        request.max_body_bytes = limit.get<std::uint64_t>();
    }
    if (const Json& redirects = fields.value("maxRedirections"); redirects.is_number_unsigned()) {
        // The cap is taken in 64 bits, before the cast: 5000000000 becomes 50 instead of being cut
        // to fit an int. Zero stays zero.
        request.max_redirections =
            static_cast<int>(std::min<std::uint64_t>(redirects.get<std::uint64_t>(), 50));
    }
    return request;
}

// A list of pairs rather than an object, so a name that comes twice, as Set-Cookie often does,
// keeps both values and their order.
Json header_pairs(const http::HeaderList& headers) {
    Json pairs = Json::array();
    for (const auto& [name, value] : headers)
        pairs.push_back(Json::array({name, value}));
    return pairs;
}

} // namespace

// fetch_send takes the reply with it and may answer later, from its task. args points into call,
// which ends with this method, so a task must not keep it.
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

HttpPlugin::HttpPlugin(HttpPluginOptions options)
    : m_options(std::move(options)), m_in_flight(std::make_shared<InFlight>()) {
    const auto allowed = std::move(m_options.url_allowed);
    const bool https_only = m_options.https_only;
    m_options.url_allowed = [allowed, https_only](std::string_view url) {
        return (!https_only || lower_ascii(url.substr(0, 8)) == "https://") && allowed && allowed(url);
    };
}

HttpPlugin::~HttpPlugin() {
    stop();
}

void HttpPlugin::stop() {
    std::lock_guard lock(m_in_flight->mutex);
    for (const auto& weak : m_in_flight->requests) {
        if (auto pending = weak.lock())
            pending->cancel.cancel();
    }
}

Result<std::shared_ptr<PendingRequest>> HttpPlugin::make_request(const std::string& command, const Json& args) {
    auto request = decode_client_config(PluginArgs(command, args));
    if (!request)
        return fail(request.error());
    if (!m_options.url_allowed(request->url))
        return fail(http::scope_error(request->url));
    request->timeout = m_options.timeout;
    // The smaller bound wins: with the default of 256 MiB, a page asking for 10 MiB gets 10 MiB
    // and one asking for 1 GiB gets 256 MiB.
    request->max_body_bytes = std::min(request->max_body_bytes, m_options.max_body_bytes);
    auto pending = std::make_shared<PendingRequest>();
    pending->request = std::move(*request);
    {
        std::lock_guard lock(m_in_flight->mutex);
        // Requests that are gone are swept out here, so the list does not grow with each one ever
        // made. Holding weak pointers, it never prolongs a request's life.
        std::erase_if(m_in_flight->requests, [](const auto& weak) { return weak.expired(); });
        m_in_flight->requests.push_back(pending);
    }
    return pending;
}

Result<Json> HttpPlugin::fetch(const std::string& command, const Json& args) {
    auto pending = make_request(command, args);
    if (!pending)
        return fail(pending.error());
    return Json(m_options.resources->add(std::move(*pending)));
}

void HttpPlugin::send(const std::string& command, const Json& args, IpcReply reply) {
    // A request that the page will never cancel is made and sent in one call.
    std::optional<std::uint32_t> rid;
    std::shared_ptr<PendingRequest> pending;
    if (args.is_object() && args.contains("clientConfig")) {
        auto made = make_request(command, args);
        if (!made)
            return reply(fail(made.error()));
        pending = std::move(*made);
    } else {
        auto given = PluginArgs(command, args).rid();
        if (!given)
            return reply(fail(given.error()));
        rid = *given;
        // The number stays in the table during the transfer, so that fetch_cancel can find the
        // same object and raise its flag.
        pending = m_options.resources->get<PendingRequest>(*rid);
        if (!pending)
            return reply(fail("resource id " + std::to_string(*rid) + " is invalid"));
    }

    // The task captures shared pointers and copies, not this, so it does not depend on the
    // plug-in's lifetime. Its own pointer also keeps the request alive once fetch_cancel has taken
    // it from the table.
    m_options.runtime->spawn([resources = m_options.resources, allowed = m_options.url_allowed, pending,
                              inline_bytes = m_options.inline_body_bytes, rid, reply = std::move(reply)]() {
        auto response = http::send_http_request(pending->request, allowed, pending->cancel);
        // The request is done either way; cancelling it now has nothing to stop.
        if (rid)
            (void)resources->take(*rid);
        if (!response)
            return reply(fail(response.error()));
        Json answer{{"status", response->status},
                    {"statusText", response->status_text},
                    {"url", response->url},
                    {"headers", header_pairs(response->headers)}};
        // The size counts raw bytes, before Base64, and the limit itself is included: by default
        // 1048576 bytes come inline and 1048577 get a number. The page tells the two apart by
        // finding body or rid.
        if (response->body.size() <= inline_bytes) {
            answer["body"] = encode_base64(response->body);
        } else {
            auto body = std::make_shared<ResponseBody>();
            body->bytes = std::move(response->body);
            answer["rid"] = resources->add(std::move(body));
        }
        reply(std::move(answer));
    });
}

Result<Json> HttpPlugin::read_body(const std::string& command, const Json& args) {
    auto rid = PluginArgs(command, args).rid();
    if (!rid)
        return fail(rid.error());
    // This pointer keeps the bytes alive after the number is taken below. A body can be read once;
    // a second call with the same number is refused.
    auto body = m_options.resources->get<ResponseBody>(*rid);
    if (!body)
        return fail("resource id " + std::to_string(*rid) + " is invalid");
    (void)m_options.resources->take(*rid);
    // Written as the answer's JSON text at once: Base64 needs no escaping,
    // and a body of megabytes is not walked again to be dumped.
    std::string text = "\"";
    append_base64(text, body->bytes);
    text.push_back('"');
    return json_text_answer(std::move(text));
}

// A number that is unknown or already freed still answers null, so a cancel that comes after the
// request has finished is no error.
Result<Json> HttpPlugin::cancel(const std::string& command, const Json& args) {
    auto rid = PluginArgs(command, args).rid();
    if (!rid)
        return fail(rid.error());
    // Each command frees only its own kind, so a stray id cannot drop an
    // unrelated object such as an offered update.
    if (command == "fetch_cancel") {
        if (auto pending = m_options.resources->get<PendingRequest>(*rid)) {
            // The flag is what stops a running transfer; taking the number away would not, since
            // the task holds its own pointer.
            pending->cancel.cancel();
            (void)m_options.resources->take(*rid);
        }
    } else if (m_options.resources->get<ResponseBody>(*rid)) {
        (void)m_options.resources->take(*rid);
    }
    return Json(nullptr);
}

} // namespace vt

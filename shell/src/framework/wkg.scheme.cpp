/*
 * Answers WebKit's requests on the two custom schemes: embedded assets on one, IPC calls sent as
 * POSTs on the other. An IPC request is checked first, then its body is read chunk by chunk on the
 * main loop, and the finished call is routed with a callback that settles the request. One
 * BodyRead travels through these steps with a single owner at a time. A body sent in several
 * requests gathers in a FrameUpload, which a shared map keeps between the parts. Refused calls are
 * still answered with status 200, the failure being in the encoded reply.
 */
#include "framework/bridge_script.hpp"
#include "framework/gtk.app_impl.hpp"
#include "framework/ipc_frame.hpp"
#include "framework/ipc_message.hpp"
#include "framework/schemes.hpp"
#include "framework/wkg.ptr.hpp"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace vt {

namespace {

// Counts the bytes received over all parts of one upload, not per request: 536,870,912 bytes pass
// and one more is refused.
constexpr std::size_t max_ipc_body = std::size_t{512} * 1024 * 1024;
// The most one read may return. A read may return less, so a body of 2.5 MiB takes at least three
// reads, plus the empty one that marks its end.
constexpr gsize body_chunk = 1024 * 1024;
constexpr const char* payload_too_large = "the payload is larger than 512 MiB";

// The whole text must be a number: "1048576" gives 1048576, while "12a", " 12", an empty text or a
// number too large for size_t gives nothing. Callers then only skip the reservation or early
// refusal; the count kept while reading still applies.
std::optional<std::size_t> announced_length(const std::map<std::string, std::string>& headers,
                                           std::string_view name = "content-length") {
    auto found = headers.find(std::string(name));
    if (found == headers.end())
        return std::nullopt;
    std::size_t length = 0;
    const auto& text = found->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return length;
}

// Finishes the request, so it must run once per request. The stream keeps its own reference to the
// bytes, which lets body go when this returns.
void respond(WebKitURISchemeRequest* request, int status, std::string_view content_type, GBytesPtr body,
             const std::vector<std::pair<std::string, std::string>>& headers) {
    auto size = static_cast<gint64>(g_bytes_get_size(body.get()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body.get()));
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    if (!headers.empty()) {
        SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [name, value] : headers)
            soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
        // The response takes ownership of the headers.
        webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);
    }
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

GBytesPtr text_bytes(std::string text) {
    return gbytes_owning(std::move(text));
}

// ---- the app scheme: the embedded page ----

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    auto& impl = *static_cast<App::Impl*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto found = impl.context.assets.lookup(path ? path : "/");
    // Two levels of failure: no entry for the path answers 404, while an entry that holds an error
    // answers 500 with that error's text.
    if (!found) {
        respond(request, 404, "text/plain; charset=utf-8", text_bytes("Not Found"), {});
        return;
    }
    if (!*found) {
        respond(request, 500, "text/plain; charset=utf-8", text_bytes(found->error()), {});
        return;
    }
    ServedAsset asset = std::move(*found).value();
    std::vector<std::pair<std::string, std::string>> headers;
    // The policy governs documents, so other assets go without it. Matching the prefix also takes
    // in types with a parameter, such as "text/html; charset=utf-8".
    if (asset.content_type.starts_with("text/html")) {
        headers.emplace_back("Content-Security-Policy", impl.context.content_security_policy);
    }
    respond(request, 200, asset.content_type, gbytes_owning(std::move(asset.bytes)), headers);
}

// ---- the IPC scheme: raw-bytes calls as fetch POSTs ----

std::map<std::string, std::string> request_headers(WebKitURISchemeRequest* request) {
    // Names are lowered because HTTP header names ignore case while the map's look-ups do not.
    // When a name is repeated, the last value stays.
    std::map<std::string, std::string> headers;
    SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request);
    if (!soup_headers)
        return headers;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value))
        headers[lower_ascii(name)] = value;
    return headers;
}

// The page and the IPC scheme are different origins, so without these headers the browser would
// keep the reply from the page's fetch.
std::vector<std::pair<std::string, std::string>> cors_headers() {
    return {{"Access-Control-Allow-Origin", std::string(app_origin)}, {"Vary", "Origin"}};
}

// The status is 200 for failures too, so the page has to read the outcome from the body. The
// content type tells a framed reply from a text one.
void settle_ipc_request(WebKitURISchemeRequest* request, std::string reply,
                        ReplyEncoding encoding = ReplyEncoding::Text) {
    respond(request, 200,
            encoding == ReplyEncoding::Frame ? "application/octet-stream" : "text/plain; charset=utf-8",
            text_bytes(std::move(reply)), cors_headers());
}

// What has arrived of one call's body, across the parts of an upload: a
// frame unpacked as it comes, or raw bytes.
struct FrameUpload {
    // Kept with the stored bytes so that a later part of the other kind can be recognised.
    bool framed = false;
    IpcFrameReader frame;
    std::vector<std::uint8_t> bytes;
    // Runs on across parts: after a 300 MiB part, the next may add at most 212 MiB.
    std::size_t received = 0;
};

// Uploads whose last part has not come yet, by id. A page that reloads in
// the middle of one leaves it here; the oldest gives way to new ones.
constexpr std::size_t max_open_uploads = 4;

// One map for all requests, without a lock: the request handler and the read callback both run on
// the main loop. The values are shared so that a read in progress keeps its upload even after the
// map has dropped it.
std::map<std::string, std::shared_ptr<FrameUpload>>& open_uploads() {
    static std::map<std::string, std::shared_ptr<FrameUpload>> uploads;
    return uploads;
}

// All that one request needs between its arrival and its dispatch. It is handed on as a
// unique_ptr, and as a bare pointer only while GLib holds it for a pending read.
struct BodyRead {
    App::Impl* impl;
    GObjectPtr<WebKitURISchemeRequest> request;
    GObjectPtr<GInputStream> body;
    IpcCall call;
    std::string token;
    bool framed = false;
    // A fresh one to begin with; a later part replaces it with the upload already in the map.
    std::shared_ptr<FrameUpload> upload = std::make_shared<FrameUpload>();
    std::string upload_id; // parts of one large frame
    bool more = false;     // parts follow this one
};

void dispatch_bytes_call(std::unique_ptr<BodyRead> read) {
    auto request = std::move(read->request);
    const auto encoding = read->framed ? ReplyEncoding::Frame : ReplyEncoding::Text;
    if (read->framed) {
        // A framed call is an ordinary JSON call whose byte values arrived
        // raw, straight into their places.
        auto value = std::move(read->upload->frame).finish();
        // A frame that cannot be finished reports its own error, and one that yields something
        // other than an object gets the fixed message. Neither reaches the router.
        if (!value || !value->is_object()) {
            settle_ipc_request(request.get(),
                               encode_ipc_reply(fail(value ? "invalid IPC message: the arguments must be an object"
                                                           : value.error())));
            return;
        }
        read->call.payload.json = std::move(value).value();
        read->call.payload.is_bytes = false;
    } else {
        read->call.payload.bytes = std::move(read->upload->bytes);
    }
    // Built once the body has arrived, so the caller describes the web view at the time of the
    // call, not when the upload began.
    read->call.caller =
        read->impl->caller(webkit_uri_scheme_request_get_web_view(request.get()), read->token);
    // The callback takes over the request's reference, keeping it alive until the reply arrives,
    // however late that is.
    read->impl->route(
        std::move(read->call),
        [request = std::shared_ptr<WebKitURISchemeRequest>(request.release(), GObjectUnref()),
         encoding](std::string reply) { settle_ipc_request(request.get(), std::move(reply), encoding); },
        encoding);
}

void read_next_chunk(std::unique_ptr<BodyRead> read);

void on_chunk_read(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back the ownership that read_next_chunk released, so each early return below frees the
    // read.
    std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
    GError* raw_error = nullptr;
    GBytesPtr chunk(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw_error));
    GErrorPtr error(raw_error);
    const auto refuse = [&read](const std::string& message) {
        // The map must let go of a refused upload, or its partial bytes would stay and a later
        // part with the same id would be added to them.
        if (!read->upload_id.empty())
            open_uploads().erase(read->upload_id);
        settle_ipc_request(read->request.get(), encode_ipc_reply(fail(message)));
    };
    if (error) {
        refuse("cannot read the request body: " + std::string(error->message));
        return;
    }
    gsize size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk.get(), &size));
    // An empty chunk is the end of the stream. With more parts to come nothing is routed: the
    // bytes stay in the map and the page gets a short acknowledgement.
    if (size == 0 && read->more) {
        settle_ipc_request(read->request.get(), "1", ReplyEncoding::Frame);
        return;
    }
    if (size == 0) {
        dispatch_bytes_call(std::move(read));
        return;
    }
    // Counted before the chunk is stored, so bytes past the limit are never kept. With 511 MiB
    // received, a chunk of 1 MiB still passes; any byte after it is refused.
    read->upload->received += size;
    if (read->upload->received > max_ipc_body) {
        refuse(payload_too_large);
        return;
    }
    if (read->framed) {
        if (auto fed = read->upload->frame.feed({bytes, size}); !fed) {
            refuse(fed.error());
            return;
        }
    } else {
        auto& buffer = read->upload->bytes;
        buffer.insert(buffer.end(), bytes, bytes + size);
    }
    // The next read completes from the main loop, not inside this call, so a long body does not
    // deepen the stack.
    read_next_chunk(std::move(read));
}

void read_next_chunk(std::unique_ptr<BodyRead> read) {
    // Reading asynchronously: a synchronous read would block the main loop
    // while WebKit is still sending the body.
    GInputStream* body = read->body.get();
    // The callback owns the read from here on. The stream was fetched into a variable first
    // because arguments are evaluated in no fixed order, and release() empties the pointer.
    g_input_stream_read_bytes_async(body, body_chunk, G_PRIORITY_DEFAULT, nullptr, on_chunk_read,
                                    read.release());
}

void serve_ipc(WebKitURISchemeRequest* request, gpointer data) {
    auto& impl = *static_cast<App::Impl*>(data);
    auto headers = request_headers(request);
    std::string method = webkit_uri_scheme_request_get_http_method(request);

    // The browser's preflight, which asks whether the real request may be sent. It routes nothing,
    // and it comes before the method check, which would refuse it.
    if (method == "OPTIONS") {
        auto allow = cors_headers();
        allow.emplace_back("Access-Control-Allow-Methods", "POST");
        // The header names asked for are granted as they were sent, so a new request header needs
        // no change here.
        if (auto asked = headers.find("access-control-request-headers"); asked != headers.end()) {
            allow.emplace_back("Access-Control-Allow-Headers", asked->second);
        }
        respond(request, 204, "text/plain", text_bytes({}), allow);
        return;
    }
    // The browser sets Origin itself; for calls it is checked again against
    // the page's address when the caller is built.
    if (auto origin = headers.find("origin"); origin == headers.end() || origin->second != app_origin) {
        settle_ipc_request(request,
                           encode_ipc_reply(fail("IPC refused: only the main window's page on the app "
                                                 "origin may call the shell")));
        return;
    }
    if (method != "POST") {
        settle_ipc_request(request, encode_ipc_reply(fail("IPC calls must be POST requests")));
        return;
    }

    auto read = std::make_unique<BodyRead>();
    read->impl = &impl;
    read->request = ref_object(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // The command is the path without its leading slash, percent-decoded: "/plugin%3Aevent%7Cemit"
    // becomes "plugin:event|emit". A malformed escape gives null, which leaves the command empty.
    GCharPtr command(g_uri_unescape_string(path && *path == '/' ? path + 1 : "", nullptr));
    read->call.command = command ? command.get() : "";
    read->call.payload.is_bytes = true;
    read->call.payload.json = nullptr;
    // Taken out of the map so that the token does not travel on among the call's headers.
    if (auto token = headers.find(std::string(ipc_token_header)); token != headers.end()) {
        read->token = token->second;
        headers.erase(token);
    }
    // The header's presence alone marks a frame; its value is not looked at.
    if (auto frame = headers.find(std::string(ipc_frame_header)); frame != headers.end()) {
        read->framed = true;
        headers.erase(frame);
    }
    read->upload->framed = read->framed;
    if (auto upload = headers.find(std::string(ipc_upload_header)); upload != headers.end()) {
        // The parts' bytes are kept between requests, so each part must come
        // from the page itself, not only the last one that runs the call.
        const IpcCaller caller = impl.caller(webkit_uri_scheme_request_get_web_view(request), read->token);
        if (auto allowed = check_ipc_caller(caller, app_origin); !allowed) {
            settle_ipc_request(request, encode_ipc_reply(fail(allowed.error())));
            return;
        }
        auto& uploads = open_uploads();
        auto found = uploads.find(upload->second);
        if (found == uploads.end()) {
            if (uploads.size() >= max_open_uploads)
                uploads.erase(uploads.begin());
            // Raw bytes are reserved once for the whole body: growing by
            // each part would briefly need half as much again.
            if (!read->framed) {
                // The total covers all parts, so it is read only when the first one opens the
                // upload. If it is missing or unreadable, the buffer simply grows as bytes arrive.
                const auto total = announced_length(headers, ipc_upload_length_header);
                if (total && *total > max_ipc_body) {
                    settle_ipc_request(request, encode_ipc_reply(fail(payload_too_large)));
                    return;
                }
                if (total)
                    read->upload->bytes.reserve(*total);
            }
            // The map and this read now share one FrameUpload, so what the read appends is there
            // for the next part.
            found = uploads.emplace(upload->second, read->upload).first;
        } else if (found->second->framed != read->framed) {
            // Bytes already gathered as one kind cannot be continued as the other, so the whole
            // upload is given up, not just this part.
            uploads.erase(found);
            settle_ipc_request(request, encode_ipc_reply(fail("IPC refused: the parts of one upload differ in kind")));
            return;
        }
        // From here the part's bytes go after those of earlier parts. They are appended as they
        // are read, so the parts must be sent in order, one after the other.
        read->upload = found->second;
        read->upload_id = upload->second;
        const auto more = headers.find(std::string(ipc_upload_more_header));
        // Only "1" announces another part; a missing header or any other value makes this the last
        // one.
        read->more = more != headers.end() && more->second == "1";
        if (!read->more)
            uploads.erase(found); // the call takes the whole frame over
        // Erased only now, because the iterators used above point into this map. The command then
        // sees no headers that merely describe the transport.
        headers.erase(std::string(ipc_upload_header));
        headers.erase(std::string(ipc_upload_more_header));
        headers.erase(std::string(ipc_upload_length_header));
    }
    read->call.headers = std::move(headers);

    // Reserved once from the announced length: growing by repeated
    // insertion would briefly need half as much again as the body itself.
    if (auto length = announced_length(read->call.headers)) {
        // This length is for the current request alone. It refuses an oversized body before
        // anything is read; the running count covers bodies that announce no length.
        if (*length > max_ipc_body) {
            settle_ipc_request(request, encode_ipc_reply(fail(payload_too_large)));
            return;
        }
        // A frame's bytes go straight to where they belong; an upload's were reserved above.
        if (!read->framed && read->upload_id.empty())
            read->upload->bytes.reserve(*length);
    }
    // WebKit hands over a reference with the stream, so reset takes it without adding another.
    read->body.reset(webkit_uri_scheme_request_get_http_body(request));
    // Nothing to read, so the call is dispatched at once with what its upload holds.
    if (!read->body) {
        dispatch_bytes_call(std::move(read));
        return;
    }
    read_next_chunk(std::move(read));
}

} // namespace

// Both handlers get a plain pointer to impl and no destroy callback, so impl must stay alive as
// long as the context can serve requests.
void register_schemes(App::Impl& impl) {
    WebKitWebContext* context = impl.web_context.get();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (auto scheme : {app_scheme, ipc_scheme}) {
        std::string name(scheme);
        // Secure: WebCrypto, randomUUID and the clipboard need a secure
        // context. CORS-enabled: the page fetches the IPC scheme.
        webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
    }
    webkit_web_context_register_uri_scheme(context, std::string(app_scheme).c_str(), serve_asset, &impl,
                                           nullptr);
    webkit_web_context_register_uri_scheme(context, std::string(ipc_scheme).c_str(), serve_ipc, &impl,
                                           nullptr);
}

} // namespace vt

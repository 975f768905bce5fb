/*
 * Sends an HTTP request through libcurl and follows redirects itself, so that each new URL passes
 * the caller's check before it is requested. send_http_request loops over perform, which runs one
 * hop on a fresh curl handle. During that hop curl calls on_header, on_body and on_progress, which
 * share a Transfer; its contents move into a Hop once the transfer has succeeded. A followed
 * redirect sets the URL, and sometimes the method, body and headers, for the next pass.
 */
#include "framework/plugins/http/http_client.hpp"

#include "common/text.hpp"
#include "framework/plugins/http/curl_library.hpp"

#include <algorithm>
#include <memory>
#include <optional>

namespace vt::http {
namespace {

// The deleters carry the library pointer because curl's functions are reached through a table
// filled at run time. That table must outlive the handles and lists.
struct CurlDeleter {
    const CurlLibrary* curl;
    void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct SlistDeleter {
    const CurlLibrary* curl;
    void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlList = std::unique_ptr<curl_slist, SlistDeleter>;

// Only name is lowered, so wanted must be given in lower case.
bool header_is(std::string_view name, std::string_view wanted) {
    return lower_ascii(name) == wanted;
}

// Other 3xx statuses, such as 304, count as final answers and go back to the caller.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The state of one hop, handed to curl's callbacks as an untyped pointer. It must stay in place
// until easy_perform returns.
struct Transfer {
    const CurlLibrary* library = nullptr;
    CURL* curl = nullptr;
    const CancelToken* cancel = nullptr;
    const TransferObserver* observer = nullptr;
    HttpResponse response;
    std::uint64_t max_body_bytes = 0;
    bool started = false;
    // Tells a stop made by on_body from other write failures, which curl reports with the same
    // code.
    bool too_large = false;

    bool final_answer() const {
        long status = 0;
        library->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return !is_redirect(status);
    }

    // Tells the observer once per hop that an answer begins. on_body calls it at the first bytes
    // and perform calls it again after the transfer, which covers answers without a body. Curl
    // gives -1 for an unknown length, passed on as no value; a length of 0 stays 0.
    void start() {
        if (started || observer == nullptr || !observer->started)
            return;
        started = true;
        curl_off_t length = -1;
        library->easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        observer->started(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                      : std::nullopt);
    }
};

// Returning anything but the full length makes curl abort. With a limit of 10 and 8 bytes held, a
// chunk of 2 is kept, but a chunk of 3 would make 11 and stops the transfer before anything is
// added.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (transfer->response.body.size() + length > transfer->max_body_bytes) {
        transfer->too_large = true;
        return 0; // stops the transfer
    }
    transfer->response.body.insert(transfer->response.body.end(), data, data + length);
    // A redirect's body is kept and counts towards the limit, since that answer may be returned
    // unfollowed, but the observer hears nothing of it.
    if (!transfer->final_answer())
        return length;
    transfer->start();
    if (transfer->observer != nullptr && transfer->observer->progress)
        transfer->observer->progress(length);
    return length;
}

// Curl passes one header line per call, the status line and the closing blank line included.
// Skipped lines must still return their full size, or curl would abort.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        // A new answer (an interim 100 or the next hop): start over.
        transfer->response.headers.clear();
        transfer->response.body.clear();
        // The status text starts after the second space: in "HTTP/1.1 404 Not Found" the spaces
        // are at 8 and 12, leaving "Not Found". A line with no second space gives an empty text.
        auto code_start = line.find(' ');
        auto text_start = code_start == std::string_view::npos ? code_start : line.find(' ', code_start + 1);
        transfer->response.status_text =
            text_start == std::string_view::npos ? std::string() : std::string(line.substr(text_start + 1));
        return size * count;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return size * count;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    // Repeated headers stay separate entries, in the order they arrived.
    transfer->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return size * count;
}

// A non-zero return makes curl abort. Curl also calls this while no data moves, so a stalled
// transfer still notices a cancel.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->cancel->cancelled() ? 1 : 0;
}

// redirect_url stays empty when curl reports no redirect target.
struct Hop {
    HttpResponse response;
    std::string redirect_url;
};

// Runs one hop without following redirects. url and body must stay alive and unchanged until
// easy_perform returns, because curl reads the body from the caller's memory.
Result<Hop> perform(const CurlLibrary& library, const HttpRequest& request, const std::string& url, const std::string& method,
                    const std::optional<std::vector<std::uint8_t>>& body, const HeaderList& headers,
                    const CancelToken& cancel, const TransferObserver* observer) {
    CurlHandle curl(library.easy_init(), CurlDeleter{&library});
    if (!curl)
        return fail("http_client_unavailable");
    Transfer transfer;
    transfer.library = &library;
    transfer.curl = curl.get();
    transfer.cancel = &cancel;
    transfer.observer = observer;
    transfer.max_body_bytes = request.max_body_bytes;

    CurlList header_list(nullptr, SlistDeleter{&library});
    for (const auto& [name, value] : headers) {
        // "Name;" is curl's way to send a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        // Curl returns the head of the extended list, or null with the old list untouched, so the
        // check comes before the release. Without the release, reset would free the very nodes
        // that appended points to.
        curl_slist* appended = library.slist_append(header_list.get(), line.c_str());
        if (appended == nullptr)
            return fail("http_client_unavailable");
        (void)header_list.release();
        header_list.reset(appended);
    }

    CURL* h = curl.get();
    library.easy_setopt(h, CURLOPT_URL, url.c_str());
    library.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Curl must not follow redirects itself, or their targets would skip the check in
    // send_http_request.
    library.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for timeouts, which does not suit a program with several
    // threads.
    library.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    library.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    if (request.timeout)
        library.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
    library.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    library.easy_setopt(h, CURLOPT_USERAGENT, "vantrel-desktop");
    library.easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
    library.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    library.easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    library.easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    library.easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    // Curl calls on_progress only with this switched off, so cancelling depends on it.
    library.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    library.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    library.easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // HEAD needs its own option: sent as a custom method, curl would wait for a body that never
    // comes. A GET with a body needs the custom method because setting post fields turns the
    // request into a POST.
    if (method == "HEAD") {
        library.easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (method != "GET" || body) {
        library.easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (body) {
        // The explicit size lets the body hold zero bytes. An empty vector may have a null data
        // pointer, which curl would not take as an empty body, so a non-null one is passed.
        library.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        library.easy_setopt(h, CURLOPT_POSTFIELDS,
                         body->empty() ? "" : reinterpret_cast<const char*>(body->data()));
    }

    // Lets curl refuse early when the announced length is over the limit; on_body catches the
    // rest. A limit beyond curl_off_t would turn negative in the cast, so then on_body alone
    // enforces it.
    if (request.max_body_bytes <= static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))
        library.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));

    const CURLcode code = library.easy_perform(h);
    // The order matters: a cancel and an oversized body both surface as curl errors, so they are
    // told apart before the general message. A cancel that comes just as the transfer ends also
    // wins over its result.
    if (cancel.cancelled())
        return fail(std::string(REQUEST_CANCELLED));
    if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
        return fail(response_too_large_error(request.max_body_bytes));
    if (code != CURLE_OK)
        return fail(std::string("http request failed: ") + library.easy_strerror(code));

    Hop hop;
    library.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &hop.response.status);
    if (!is_redirect(hop.response.status))
        transfer.start();
    char* redirect = nullptr;
    // The string belongs to the curl handle, so it is copied before the handle is cleaned up on
    // return.
    if (library.easy_getinfo(h, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr) {
        hop.redirect_url = redirect;
    }
    hop.response.status_text = std::move(transfer.response.status_text);
    hop.response.headers = std::move(transfer.response.headers);
    hop.response.body = std::move(transfer.response.body);
    hop.response.url = url;
    return hop;
}

} // namespace

std::string scope_error(std::string_view url) {
    return "url not allowed on the configured scope: " + std::string(url);
}

std::string response_too_large_error(std::uint64_t max_body_bytes) {
    return "http_response_too_large: the response body is larger than " + std::to_string(max_body_bytes) +
           " bytes";
}

namespace {

struct UrlDeleter {
    const CurlLibrary* curl;
    void operator()(CURLU* url) const { curl->url_cleanup(url); }
};

// The URL as libcurl reads and will request it, or nothing when it cannot.
std::optional<std::string> url_as_requested(const CurlLibrary& library, const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(library.url(), UrlDeleter{&library});
    if (!parsed || library.url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    char* text = nullptr;
    if (library.url_get(parsed.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        return std::nullopt;
    std::string normalized(text);
    // Curl allocated the text, so curl's own free must release it, after the copy is made.
    library.free(text);
    return normalized;
}

// The URL to request, when the scope allows it as it will be requested.
Result<std::string> allowed_url(const CurlLibrary& library, const std::string& url, const UrlCheck& allowed) {
    auto requested = url_as_requested(library, url);
    // Both the written and the normalised form must pass, since the check might read the written
    // one differently from curl. The normalised form is returned, so the URL requested is one that
    // was checked.
    if (!requested || !allowed(url) || !allowed(*requested))
        return fail(scope_error(url));
    return std::move(*requested);
}

} // namespace

Result<HttpResponse> send_http_request(const HttpRequest& request, const UrlCheck& allowed,
                                       const CancelToken& cancel, const TransferObserver* observer) {
    auto library = curl_library();
    if (!library)
        return fail(library.error());
    const CurlLibrary& curl = **library;
    auto first_url = allowed_url(curl, request.url, allowed);
    if (!first_url)
        return fail(first_url.error());

    // With an authorization header no redirect is followed: the redirect answer itself goes back
    // to the caller, and the header is not sent on to another URL.
    const bool carries_authorization =
        std::any_of(request.headers.begin(), request.headers.end(),
                    [](const auto& header) { return header_is(header.first, "authorization"); });
    // Redirects change these copies. Limits and timeouts still come from the request, so each hop
    // gets the full timeout anew.
    std::string url = std::move(*first_url);
    std::string method = request.method;
    auto body = request.body;
    HeaderList headers = request.headers;

    for (int hop = 0;; ++hop) {
        auto answer = perform(curl, request, url, method, body, headers, cancel, observer);
        if (!answer)
            return fail(answer.error());
        if (!is_redirect(answer->response.status) || answer->redirect_url.empty() || carries_authorization ||
            request.max_redirections == 0) {
            return std::move(answer->response);
        }
        // With max_redirections of 2, the redirects at hops 0 and 1 are followed and one at hop 2
        // fails. Zero never gets here: it returned the redirect as the answer above.
        if (hop >= request.max_redirections)
            return fail("http request failed: too many redirects");
        auto next_url = allowed_url(curl, answer->redirect_url, allowed);
        if (!next_url)
            return fail(next_url.error());

        // What browsers do: 303 always, and 301/302 after a POST, turn into a GET without a body.
        const long status = answer->response.status;
        // 307 and 308 repeat the method and body, as do 301 and 302 after a PUT. A HEAD stays a
        // HEAD even on 303.
        if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
            if (method != "HEAD")
                method = "GET";
            body.reset();
            // These headers describe the body just dropped and would be false on the next request.
            std::erase_if(headers, [](const auto& header) {
                return header_is(header.first, "content-type") || header_is(header.first, "content-length");
            });
        }
        url = std::move(*next_url);
    }
}

} // namespace vt::http

#pragma once

// The shell's HTTP client: one request, its redirects and its body, with the
// URL scope checked before the first connection and again on every hop.

#include "common/result.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HeaderList headers;
    std::optional<std::vector<std::uint8_t>> body;
    std::chrono::milliseconds connect_timeout{10000};
    // The whole exchange, body included; none by default.
    std::optional<std::chrono::milliseconds> timeout;
    int max_redirections = 20;
    // A longer body fails the request with response_too_large_error().
    std::uint64_t max_body_bytes = std::numeric_limits<std::uint64_t>::max();
};

struct HttpResponse {
    long status = 0;
    std::string status_text;
    std::string url; // after redirects
    HeaderList headers;
    std::vector<std::uint8_t> body;
};

// true when a URL may be reached; asked for the request and every hop.
using UrlCheck = std::function<bool(std::string_view url)>;

class CancelToken {
  public:
    void cancel() { m_cancelled.store(true); }
    bool cancelled() const { return m_cancelled.load(); }

  private:
    std::atomic<bool> m_cancelled{false};
};

// Progress of the final response's body (redirect bodies are not counted).
struct TransferObserver {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::size_t chunk_length)> progress;
};

inline constexpr std::string_view REQUEST_CANCELLED = "request_cancelled";

std::string scope_error(std::string_view url);
std::string response_too_large_error(std::uint64_t max_body_bytes);

// Redirects are followed within the scope unless the request carries an
// Authorization header: then the redirect answer itself is returned, so the
// token never travels to another URL. Proxies come from the environment. The
// scope is asked about each URL as libcurl reads it, the form that is then
// requested, so no spelling the two read differently slips past it.
Result<HttpResponse> send_http_request(const HttpRequest& request, const UrlCheck& allowed,
                                       const CancelToken& cancel, const TransferObserver* observer = nullptr);

} // namespace vt::http

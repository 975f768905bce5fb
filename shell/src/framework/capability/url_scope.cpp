/*
 * Splits a URL into normalised parts and compares them with a scope pattern. parse_url() lowers
 * the case of scheme and host, drops default ports, query and fragment, and resolves dot segments;
 * what it cannot read strictly gives nullopt. url_matches_pattern() parses the pattern's base with
 * the same function, so both sides are normalised alike before they are compared.
 */
#include "framework/capability/url_scope.hpp"

#include "common/text.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace vt {

namespace {

// The -1 for other schemes equals ParsedUrl's "no port" value, so comparing against it changes
// nothing for them.
int default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    return -1;
}

// Expects a host already in lower case, as capitals are not in the accepted set. Percent signs and
// non-ASCII letters are refused too, so an international name must come in its ASCII form.
bool valid_host(std::string_view host) {
    if (host.empty())
        return false;
    if (host.front() == '[')
        return host.back() == ']' && host.find_first_not_of("0123456789abcdef:.[]") == std::string_view::npos;
    return host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-.") == std::string_view::npos;
}

// Expects a path that starts with "/". For "/a/./b/../c" the list grows to a, b, loses b at "..",
// and gains c, giving "/a/c".
std::string remove_dot_segments(std::string_view path) {
    std::vector<std::string_view> segments;
    bool ends_in_dots = false;
    std::size_t start = 1;
    // "<=" allows one more round after a trailing slash: "/a/" yields "a" and an empty segment,
    // which keeps the slash in the result.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const auto segment = path.substr(start, end - start);
        ends_in_dots = segment == "." || segment == "..";
        if (segment == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "/../a" becomes "/a".
            if (!segments.empty())
                segments.pop_back();
        } else if (segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    // "/a/b/.." is the directory "/a/", not the file "/a".
    if (ends_in_dots)
        segments.emplace_back();
    std::string result;
    for (const auto segment : segments)
        result.append("/").append(segment);
    return result.empty() ? "/" : result;
}

} // namespace

std::optional<ParsedUrl> parse_url(std::string_view url) {
    // Characters that parsers disagree about (a backslash is a slash to a
    // browser but not to every library) make the URL unmatchable.
    if (std::ranges::any_of(url, [](unsigned char c) { return c <= 0x20 || c == 0x7f || c == '\\'; }))
        return std::nullopt;

    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return std::nullopt;
    const auto scheme = url.substr(0, colon);
    if (scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-") !=
        std::string_view::npos)
        return std::nullopt;

    ParsedUrl parsed;
    parsed.scheme = lower_ascii(scheme);
    auto rest = url.substr(colon + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (!rest.starts_with("//")) {
        parsed.path = std::string(rest);
        return parsed;
    }

    parsed.has_authority = true;
    rest.remove_prefix(2);
    const auto authority_end = std::min(rest.find('/'), rest.size());
    auto authority = rest.substr(0, authority_end);
    const auto path = rest.substr(authority_end);
    // The last "@" ends the user info, so the host is what follows it. The parser only records
    // that there was one; the matcher decides what that means.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        parsed.has_userinfo = true;
        authority.remove_prefix(at + 1);
    }
    // In "[::1]" a "]" follows the last colon, so that colon belongs to the address; in
    // "[::1]:8080" none does, and 8080 is the port.
    const auto port_colon = authority.rfind(':');
    const bool has_port =
        port_colon != std::string_view::npos && authority.find(']', port_colon) == std::string_view::npos;
    auto host = has_port ? authority.substr(0, port_colon) : authority;
    if (has_port) {
        const auto digits = authority.substr(port_colon + 1);
        if (!digits.empty()) {
            int port = 0;
            // from_chars accepts a minus sign and stops at the first non-digit, hence the tests
            // for the range and for having read to the end.
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
            if (ec != std::errc() || end != digits.data() + digits.size() || port < 0 || port > 65535)
                return std::nullopt;
            parsed.port = port;
        }
    }
    parsed.host = lower_ascii(host);
    if (!valid_host(parsed.host))
        return std::nullopt;
    if (parsed.port == default_port(parsed.scheme))
        parsed.port = -1;
    parsed.path = remove_dot_segments(path.empty() ? std::string_view("/") : path);
    return parsed;
}

bool url_matches_pattern(std::string_view url, std::string_view pattern) {
    const auto candidate = parse_url(url);
    if (!candidate)
        return false;

    if (pattern.ends_with(":*") && pattern.find('/') == std::string_view::npos)
        return candidate->scheme == lower_ascii(pattern.substr(0, pattern.size() - 2));

    if (pattern.ends_with("://*")) {
        return candidate->has_authority && !candidate->has_userinfo &&
               candidate->scheme == lower_ascii(pattern.substr(0, pattern.size() - 4));
    }

    if (!pattern.ends_with("/**"))
        return false;
    const auto base = parse_url(pattern.substr(0, pattern.size() - 3));
    if (!base || !base->has_authority)
        return false;
    if (candidate->has_userinfo || candidate->scheme != base->scheme || candidate->host != base->host ||
        candidate->port != base->port)
        return false;
    auto prefix = base->path;
    if (!prefix.ends_with("/"))
        prefix += "/";
    return candidate->path.starts_with(prefix) || candidate->path + "/" == prefix;
}

} // namespace vt

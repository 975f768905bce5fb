/*
 * Picks deep links out of launch arguments by length, colon position, scheme and a scan for blanks
 * and control bytes.
 */
#include "framework/plugins/deep_link/deep_link_urls.hpp"

#include "common/text.hpp"

namespace vt::deep_link {

bool is_deep_link(std::string_view text, std::string_view scheme) {
    // The size test comes before the index and keeps it in bounds: for scheme "app", the text
    // "app" fails here while "app:" goes on.
    if (text.size() > MAX_URL_BYTES || text.size() <= scheme.size() || text[scheme.size()] != ':')
        return false;
    // Only the text is lowered, so the scheme must be passed in lower case to match.
    if (lower_ascii(text.substr(0, scheme.size())) != scheme)
        return false;
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

std::vector<std::string> deep_links_from_arguments(const std::vector<std::string>& arguments,
                                                   std::string_view scheme) {
    std::vector<std::string> urls;
    for (std::size_t i = 1; i < arguments.size() && urls.size() < MAX_URLS; ++i) {
        if (is_deep_link(arguments[i], scheme))
            urls.push_back(arguments[i]);
    }
    return urls;
}

} // namespace vt::deep_link

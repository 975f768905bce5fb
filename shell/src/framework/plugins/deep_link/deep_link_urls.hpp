#pragma once

// Which launch arguments are deep links. The shell reads no other argument;
// everything else on the command line is ignored.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vt::deep_link {

inline constexpr std::size_t MAX_URL_BYTES = 4096;
inline constexpr std::size_t MAX_URLS = 16;

// A "scheme:" URL of at most MAX_URL_BYTES with no control characters or
// spaces; the scheme is compared without regard to case.
bool is_deep_link(std::string_view text, std::string_view scheme);

// The deep links among the arguments after the program name, in order, at
// most MAX_URLS of them.
std::vector<std::string> deep_links_from_arguments(const std::vector<std::string>& arguments,
                                                   std::string_view scheme);

} // namespace vt::deep_link

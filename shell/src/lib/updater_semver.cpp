/*
 * Decides whether one version ranks above another. parse splits a text into three numbers and an
 * optional pre-release and drops the build part; compare_semver goes through the numbers from left
 * to right and turns to the pre-release only when all three are equal. Numbers stay decimal
 * strings, so long ones cannot overflow.
 */
#include "lib/updater_semver.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vt::updater {
namespace {

struct Version {
    std::string core[3];
    std::optional<std::string> pre_release;
};

bool is_digits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool is_identifier_text(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '.' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<Version> parse(std::string_view text) {
    Version version;
    // Build metadata goes first because it may contain hyphens: in 1.2.3+a-b the hyphen starts no
    // pre-release.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        if (!is_identifier_text(text.substr(plus + 1)))
            return std::nullopt;
        text = text.substr(0, plus);
    }
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        if (!is_identifier_text(text.substr(dash + 1)))
            return std::nullopt;
        version.pre_release = std::string(text.substr(dash + 1));
        text = text.substr(0, dash);
    }
    for (int i = 0; i < 3; ++i) {
        auto dot = text.find('.');
        std::string_view part = i < 2 ? text.substr(0, dot) : text;
        if ((i < 2 && dot == std::string_view::npos) || !is_digits(part))
            return std::nullopt;
        // Numbers of any size: compare by digit count once leading zeros go.
        auto first = part.find_first_not_of('0');
        // 007 becomes 7, and a part made only of zeros becomes 0.
        version.core[i] = first == std::string_view::npos ? "0" : std::string(part.substr(first));
        if (i < 2)
            text = text.substr(dot + 1);
    }
    return version;
}

// Expects digits without leading zeros: then the longer number is the greater, as 10 over 9, and
// equal lengths can be compared as text.
int compare_numbers(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::vector<std::string> split_identifiers(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto dot = text.find('.', start);
        // For the last part dot is npos, and substr limits the oversized count to the end of the
        // text.
        parts.push_back(text.substr(start, dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

int compare_pre_releases(const std::string& a, const std::string& b) {
    const auto left = split_identifiers(a);
    const auto right = split_identifiers(b);
    for (std::size_t i = 0;; ++i) {
        // When one list ends while all before it was equal, the shorter ranks lower: alpha comes
        // before alpha.1.
        if (i == left.size() && i == right.size())
            return 0;
        if (i == left.size())
            return -1;
        if (i == right.size())
            return 1;
        if (left[i] == right[i])
            continue;
        const bool left_numeric = is_digits(left[i]);
        const bool right_numeric = is_digits(right[i]);
        // Compared as numbers, rc.2 ranks below rc.10; as text it would rank above.
        if (left_numeric && right_numeric) {
            auto strip = [](const std::string& s) {
                auto first = s.find_first_not_of('0');
                return first == std::string::npos ? std::string("0") : s.substr(first);
            };
            if (int c = compare_numbers(strip(left[i]), strip(right[i])); c != 0)
                return c;
            continue;
        }
        // A numeric identifier ranks below one that is not, so 1.0.0-1 comes before 1.0.0-alpha.
        if (left_numeric != right_numeric)
            return left_numeric ? -1 : 1;
        return left[i] < right[i] ? -1 : 1;
    }
}

} // namespace

bool compare_semver(std::string_view a, std::string_view b) {
    const auto left = parse(a);
    const auto right = parse(b);
    if (!left || !right)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (int c = compare_numbers(left->core[i], right->core[i]); c != 0)
            return c > 0;
    }
    // Two versions without a pre-release are equal here as well. Past this point at most one lacks
    // it, and that one is the greater: 1.2.0 over 1.2.0-rc.1.
    if (left->pre_release == right->pre_release)
        return false;
    if (!left->pre_release)
        return true;
    if (!right->pre_release)
        return false;
    return compare_pre_releases(*left->pre_release, *right->pre_release) > 0;
}

} // namespace vt::updater

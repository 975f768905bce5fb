/*
 * Ties a verified release to the version and file it was offered as. check_offered_release first
 * requires the offered version to be newer than the running one, then reads the version and file
 * fields of the trusted comment and compares each one present with the offer. The helpers return
 * views into the texts they are given, which must outlive them.
 */
#include "lib/updater_release_check.hpp"

#include "lib/updater_semver.hpp"

#include <cctype>
#include <vector>

namespace vt::updater {
namespace {

// Takes the first item in which a colon directly follows the key, so filename:x does not match the
// key file. A value ends at the next tab or space, and an empty value looks the same as a missing
// field.
std::string_view field(std::string_view comment, std::string_view key) {
    while (!comment.empty()) {
        const auto end = comment.find_first_of("\t ");
        const auto item = comment.substr(0, end);
        if (item.size() > key.size() && item.substr(0, key.size()) == key && item[key.size()] == ':')
            return item.substr(key.size() + 1);
        if (end == std::string_view::npos)
            break;
        comment.remove_prefix(end + 1);
    }
    return {};
}

std::string_view file_name_of(std::string_view url) {
    // The query is cut before the last slash is sought, since it may hold slashes itself:
    // dl/app.AppImage?from=a/b gives app.AppImage.
    url = url.substr(0, url.find_first_of("?#"));
    const auto slash = url.rfind('/');
    return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

// "1.2.3" runs in a file name, each bounded by characters that are neither
// digits nor dots.
std::vector<std::string_view> versions_in(std::string_view name) {
    std::vector<std::string_view> found;
    const auto digit_or_dot = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; };
    for (std::size_t i = 0; i < name.size();) {
        if (!digit_or_dot(name[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < name.size() && digit_or_dot(name[end]))
            ++end;
        auto run = name.substr(i, end - i);
        // In vantrel-1.2.0.AppImage the run is "1.2.0." with the suffix's dot, which has to go
        // before the dots are counted.
        while (!run.empty() && run.back() == '.')
            run.remove_suffix(1);
        while (!run.empty() && run.front() == '.')
            run.remove_prefix(1);
        int dots = 0;
        for (char c : run)
            dots += c == '.';
        // Two inner dots mean three numbers, so the 86 and 64 of x86_64 are passed over.
        if (dots == 2 && run.find("..") == std::string_view::npos)
            found.push_back(run);
        i = end;
    }
    return found;
}

// versions_in finds digits and dots only, so 1.2.0-rc.1 must be cut to 1.2.0 before the two can
// match.
std::string_view core_of(std::string_view version) {
    return version.substr(0, version.find_first_of("-+"));
}

} // namespace

Result<void> check_offered_release(std::string_view trusted_comment, const OfferedRelease& offered) {
    if (!compare_semver(offered.offered_version, offered.running_version))
        return fail("update_version_not_newer: " + offered.offered_version);

    if (const auto version = field(trusted_comment, "version"); !version.empty()) {
        // Compared as text: 1.2.0+5 does not match 1.2.0, although the two rank equal.
        if (version != offered.offered_version)
            return fail("update_release_mismatch: the signed release is version " + std::string(version) +
                        ", not " + offered.offered_version);
    }
    if (const auto file = field(trusted_comment, "file"); !file.empty()) {
        if (file != file_name_of(offered.url))
            return fail("update_release_mismatch: the signed release is the file " + std::string(file));
        const auto versions = versions_in(file);
        for (const auto named : versions) {
            if (named != core_of(offered.offered_version))
                return fail("update_release_mismatch: the signed release is the file " + std::string(file) +
                            ", not version " + offered.offered_version);
        }
    }
    return {};
}

} // namespace vt::updater

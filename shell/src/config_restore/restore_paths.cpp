/*
 * Decides whether a home-relative path may be written, whether a set of paths can exist side by
 * side, and whether a path touches files that control logins, keys or shells. Validation works on
 * the raw bytes, while the risk checks, and the clash check on macOS, compare folded keys from
 * restore_config_path_key. Folding decomposes and lower-cases the text, so that spellings a
 * case-insensitive file system treats as one name compare equal. The key is for comparison only
 * and does not replace the path.
 */
#include "config_restore/restore_paths.hpp"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <climits>
#include <set>

namespace vt {

namespace {

constexpr std::size_t path_max_bytes = 512;

// The entries are compared with folded keys, so they have to be lower case; an upper-case letter
// here would never match.
constexpr std::array<std::string_view, 14> high_risk_files = {
    ".zshrc",       ".zshenv",        ".zlogin",  ".zlogout",   ".zprofile",        ".bashrc",
    ".bash_login",  ".bash_logout",   ".bash_profile", ".profile", ".gitconfig",    ".git-credentials",
    ".config/git/config", ".config/fish/config.fish",
};

// The closing slash limits a match to the folder's contents: ".config/github/x" does not start
// with ".config/git/".
constexpr std::array<std::string_view, 4> high_risk_folders = {".config/git/", ".config/fish/", "library/launchagents/",
                                                               "library/launchdaemons/"};

// What a Linux desktop session or login reads at start-up.
constexpr std::array<std::string_view, 3> linux_high_risk_files = {".xprofile", ".xsessionrc", ".pam_environment"};
constexpr std::array<std::string_view, 3> linux_session_folders = {"autostart/", "systemd/user/", "environment.d/"};

std::u16string to_utf16(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // This call only measures: without a buffer it sets an overflow status, which has to be reset
    // before the second call because ICU functions do nothing when handed a failure. Malformed
    // UTF-8 becomes U+FFFD instead of failing.
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                         nullptr, &status);
    return out;
}

std::string to_utf8(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                       nullptr, &status);
    return out;
}

std::u16string nfd(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        return text;
    const auto size = static_cast<int32_t>(text.size());
    // NFD can grow a text, but never beyond four times its length in UTF-16.
    std::u16string out(text.size() * 4 + 1, u'\0');
    const int32_t length =
        unorm2_normalize(normalizer, text.data(), size, out.data(), static_cast<int32_t>(out.size()), &status);
    if (U_FAILURE(status))
        return text;
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// The full lower-case mapping of one code point, without context (so a
// final capital sigma becomes σ like any other).
std::u16string lower_code_point(UChar32 c) {
    // Lower-casing leaves the long s as it is; without this case ".ſſh" would not give the key
    // ".ssh".
    if (c == 0x17F)
        return u"s";
    static constexpr std::array<std::u16string_view, 7> ligatures = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"st", u"st"};
    // The table follows code point order: U+FB03 minus U+FB00 is 3, which picks "ffi".
    if (c >= 0xFB00 && c <= 0xFB06)
        return std::u16string(ligatures[static_cast<std::size_t>(c - 0xFB00)]);
    UChar source[2];
    int32_t source_length = 0;
    U16_APPEND_UNSAFE(source, source_length, c);
    UChar lowered[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToLower(lowered, 8, source, source_length, "", &status);
    if (U_FAILURE(status))
        return std::u16string(source, source + source_length);
    return std::u16string(lowered, lowered + length);
}

template <std::size_t N> bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::ranges::find(list, value) != list.end();
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

// As an example, "Library\LaunchAgents//A.plist" gives the key "library/launchagents/a.plist".
std::string restore_config_path_key(std::string_view path) {
    std::string slashed(path);
    std::ranges::replace(slashed, '\\', '/');
    const std::u16string decomposed = nfd(to_utf16(slashed));
    std::u16string lowered;
    lowered.reserve(decomposed.size());
    // U16_NEXT moves i forward by one or two units, so the loop has no step of its own.
    for (int32_t i = 0; i < static_cast<int32_t>(decomposed.size());) {
        UChar32 c = 0;
        U16_NEXT(decomposed.data(), i, static_cast<int32_t>(decomposed.size()), c);
        lowered += lower_code_point(c);
    }
    // The second decomposition keeps equal names equal if a lower-case mapping yields composed
    // characters.
    const std::string folded = to_utf8(nfd(lowered));

    std::string key;
    std::size_t start = 0;
    while (start <= folded.size()) {
        const std::size_t end = std::min(folded.find('/', start), folded.size());
        // Empty segments are dropped, so "a//b/" and "a/b" share the key "a/b".
        if (end > start) {
            if (!key.empty())
                key.push_back('/');
            key.append(folded, start, end - start);
        }
        start = end + 1;
    }
    return key;
}

Result<void> validate_path(std::string_view path) {
    const auto invalid = [] { return fail("config_path_invalid"); };
    if (path.empty() || path.size() > path_max_bytes)
        return invalid();
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
        return invalid();
    // Refuses Windows drive prefixes such as "C:/x"; a name like "a:b" falls under the same test.
    if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':')
        return invalid();
    std::size_t start = 0;
    // The <= gives a path that ends in a slash one more, empty segment, which is refused; "/a" and
    // "a//b" fail the same way.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        // A name the file system cannot hold fails here, before anything is
        // written, rather than in the middle of a restore.
        if (segment.empty() || segment == "." || segment == ".." || segment.size() > NAME_MAX)
            return invalid();
        start = end + 1;
    }
    return {};
}

Result<void> validate_destinations(const std::vector<std::string>& paths, HomePlatform platform) {
    std::set<std::string> keys;
    for (const auto& path : paths) {
        if (auto valid = validate_path(path); !valid)
            return valid;
        // macOS volumes ignore case by default, so ".Zshrc" and ".zshrc" would be one file there;
        // on Linux they are two, and the raw path is the key.
        if (!keys.insert(platform == HomePlatform::MacOS ? restore_config_path_key(path) : path).second)
            return fail("config_path_duplicate");
    }
    for (const auto& key : keys) {
        // Finds a file that another path needs as a folder: for ".ssh/config" the part before the
        // slash is ".ssh", and a set that also holds ".ssh" is refused.
        for (auto slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1)) {
            if (keys.contains(key.substr(0, slash)))
                return fail("config_path_duplicate");
        }
    }
    return {};
}

bool restore_config_path_is_ssh(std::string_view path) {
    const std::string key = restore_config_path_key(path);
    return key == ".ssh" || key.starts_with(".ssh/");
}

bool restore_config_path_is_high_risk(std::string_view path, const RiskLayout& layout) {
    const std::string key = restore_config_path_key(path);
    // What is still non-ASCII after folding cannot be matched against the ASCII lists, so it
    // counts as high risk: "é.txt" does, and so does a name with malformed UTF-8.
    if (std::ranges::any_of(key, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return true;
    if (key == ".ssh" || key.starts_with(".ssh/"))
        return true;
    if (contains(high_risk_files, key))
        return true;
    if (std::ranges::any_of(high_risk_folders, [&](std::string_view folder) { return key.starts_with(folder); }))
        return true;
    if (layout.platform != HomePlatform::Linux)
        return false;
    if (contains(linux_high_risk_files, key))
        return true;
    std::vector<std::string> config_dirs = {".config"};
    // The folder is folded like the path; otherwise a configured "Settings" would not match the
    // key "settings/autostart/x". ".config" stays in the list beside it.
    if (layout.config_dir)
        config_dirs.push_back(restore_config_path_key(*layout.config_dir));
    return std::ranges::any_of(config_dirs, [&](const std::string& dir) {
        return std::ranges::any_of(linux_session_folders,
                                   [&](std::string_view folder) { return key.starts_with(dir + "/" + std::string(folder)); });
    });
}

} // namespace vt

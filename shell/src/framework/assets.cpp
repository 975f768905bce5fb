/*
 * Answers a page request from the embedded table: the path loses its query, is found by binary
 * search, and its entry is decompressed afresh on each call. A path that is not in the table falls
 * back to the start page when it looks like a route, and otherwise gives no value. The content
 * type comes from the path's extension, not from the bytes.
 */
#include "framework/assets.hpp"

#include "common/text.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <zlib.h>

namespace vt {

namespace {

std::string_view strip_query(std::string_view path) {
    auto end = path.find_first_of("?#");
    return end == std::string_view::npos ? path : path.substr(0, end);
}

// A route of the page ("/editor", "/settings/x") rather than a file: the page
// answers it after a reload there. Files have an extension, and everything
// under /assets/ is a build file.
bool is_page_route(std::string_view path) {
    // A missing build file such as "/assets/old" thus stays not found instead of being answered
    // with the start page's HTML.
    if (!path.starts_with('/') || path == "/assets" || path.starts_with("/assets/"))
        return false;
    // Only the last segment counts: "/v1.2/editor" is a route, "/editor/logo.png" is not, and
    // "/settings/" is one through its empty last segment.
    const auto last_segment = path.substr(path.rfind('/') + 1);
    return last_segment.find('.') == std::string_view::npos;
}

Result<std::vector<std::uint8_t>> inflate_entry(const EmbeddedAsset& entry) {
    std::vector<std::uint8_t> out(entry.size);
    uLongf out_size = static_cast<uLongf>(out.size());
    int status = uncompress(out.data(), &out_size, entry.compressed.data(),
                            static_cast<uLong>(entry.compressed.size()));
    // uncompress itself fails when the data needs more than entry.size; data that ends short
    // returns Z_OK and shows only in out_size.
    if (status != Z_OK || out_size != out.size()) {
        return fail("embedded asset " + std::string(entry.path) + " is corrupt");
    }
    return out;
}

} // namespace

std::optional<Result<ServedAsset>> AssetTable::lookup(std::string_view path) const {
    path = strip_query(path);
    if (path.empty() || path == "/")
        path = "/index.html";
    // The generator writes the table sorted by path.
    auto it =
        std::lower_bound(m_entries.begin(), m_entries.end(), path,
                         [](const EmbeddedAsset& entry, std::string_view key) { return entry.path < key; });
    // lower_bound gives the first entry not below the path, so equality still has to be tested.
    // The fallback recurses at most once: "/index.html" contains a dot and is no route, so a table
    // without it gives no value.
    if (it == m_entries.end() || it->path != path)
        return is_page_route(path) ? lookup("/index.html") : std::nullopt;
    auto bytes = inflate_entry(*it);
    if (!bytes)
        return Result<ServedAsset>(fail(bytes.error()));
    return Result<ServedAsset>(ServedAsset{std::string(content_type_for(path)), std::move(bytes).value()});
}

// Expects a path without its query: "x.js?v=1" would have the extension ".js?v=1" and get the
// default type.
std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> types{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".txt", "text/plain; charset=utf-8"},
        {".md", "text/markdown; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".wasm", "application/wasm"},
    }};
    // Cutting to the file name first keeps a folder's dot from counting: "/a.b/c" has no
    // extension.
    auto name_start = path.find_last_of('/');
    auto name = name_start == std::string_view::npos ? path : path.substr(name_start + 1);
    auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos) {
        // Lower-casing lets "X.PNG" match, although lookup compares whole paths byte for byte.
        const std::string extension = lower_ascii(name.substr(dot));
        for (const auto& [known, type] : types) {
            if (known == extension)
                return type;
        }
    }
    return "application/octet-stream";
}

} // namespace vt

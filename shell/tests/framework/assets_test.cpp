/*
 * Builds a small asset table from zlib-compressed entries and checks what lookup returns for exact
 * paths, page routes, unknown paths and damaged data. The result has two layers: the outer one is
 * empty when no asset matches, and the inner one holds an error when the asset exists but cannot
 * be decompressed. Content types are also checked on their own through content_type_for.
 */
#include "framework/assets.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

namespace vt {
namespace {

// The buffer starts at zlib's worst-case size. compress then writes the real length back into
// size, and the vector is cut to that, so no unused bytes follow the stream.
std::vector<std::uint8_t> compressed(std::string_view text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<std::uint8_t> out(size);
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()));
    out.resize(size);
    return out;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Members are initialised in the order they are declared, so the three buffers must stay above
// entries, and entries above table. The number in each entry is the decompressed length:
// "console.log(1)" has 14 characters and "<!doctype html>" has 15.
class AssetTableTest : public ::testing::Test {
  protected:
    std::vector<std::uint8_t> app_js = compressed("console.log(1)");
    std::vector<std::uint8_t> index = compressed("<!doctype html>");
    // Not a zlib stream: the low four bits of the first byte name the compression method, and they
    // are 1 here instead of 8.
    std::vector<std::uint8_t> corrupt = {1, 2, 3, 4};
    // Sorted by path, as the generator writes it.
    std::vector<EmbeddedAsset> entries{
        {"/assets/app.js", app_js, 14},
        {"/assets/broken.css", corrupt, 10},
        {"/index.html", index, 15},
    };
    AssetTable table{entries};
};

TEST_F(AssetTableTest, serves_decompressed_bytes_with_the_type_of_the_extension) {
    auto found = table.lookup("/assets/app.js");
    ASSERT_TRUE(found && *found);
    EXPECT_EQ(text_of((*found)->bytes), "console.log(1)");
    EXPECT_EQ((*found)->content_type, "text/javascript; charset=utf-8");
}

// Everything from "?" or "#" on is ignored when matching. Page routes such as "/editor/doc-1" have
// no asset of their own and get index.html.
TEST_F(AssetTableTest, root_page_routes_and_query_strings_resolve_to_the_page) {
    for (std::string_view path : {"/", "", "/index.html?x=1", "/index.html#top", "/editor",
                                  "/editor/doc-1?create=1", "/desktop/authorize"}) {
        auto found = table.lookup(path);
        ASSERT_TRUE(found && *found) << path;
        EXPECT_EQ(text_of((*found)->bytes), "<!doctype html>") << path;
    }
}

// Only known routes fall back to the page, so a missing script is reported as missing and not
// answered with HTML. Matching respects case, and neither a trailing slash nor a missing leading
// one is forgiven.
TEST_F(AssetTableTest, unknown_paths_are_not_found) {
    for (std::string_view path : {"/missing.js", "/assets", "/assets/app.js/", "index.html", "/INDEX.HTML",
                                  "/assets/x", "/docs/guide.pdf"}) {
        EXPECT_FALSE(table.lookup(path).has_value()) << path;
    }
}

TEST_F(AssetTableTest, a_corrupt_entry_is_an_error_not_garbage) {
    auto found = table.lookup("/assets/broken.css");
    // The outer layer is set because the path exists; only the inner one reports the failure. A
    // caller can thus tell a damaged asset from an unknown path.
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(found->has_value());
}

TEST(ContentType, follows_the_file_extension) {
    struct Case {
        std::string_view path;
        std::string_view type;
    };
    // Only the last extension of the last path segment counts, in any letter case.
    // "/archive.tar.zst" is judged by "zst", and the dot in "/dir.js/file" belongs to a folder, so
    // both get the generic type.
    for (auto [path, type] : std::initializer_list<Case>{
             {"/index.html", "text/html; charset=utf-8"},
             {"/assets/worker-x.mjs", "text/javascript; charset=utf-8"},
             {"/assets/index.css", "text/css; charset=utf-8"},
             {"/assets/fonts/KaTeX_Main.woff2", "font/woff2"},
             {"/LOGO.PNG", "image/png"},
             {"/docs/shot.webp", "image/webp"},
             {"/icon.svg", "image/svg+xml"},
             {"/no-extension", "application/octet-stream"},
             {"/archive.tar.zst", "application/octet-stream"},
             {"/dir.js/file", "application/octet-stream"},
         }) {
        EXPECT_EQ(content_type_for(path), type) << path;
    }
}

} // namespace
} // namespace vt

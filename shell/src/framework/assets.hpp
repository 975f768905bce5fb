#pragma once

// The page's build output compiled into the executable: each file stored
// zlib-compressed under its absolute path ("/index.html", "/assets/x.js").

#include "common/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct EmbeddedAsset {
    std::string_view path;
    std::span<const std::uint8_t> compressed;
    std::size_t size; // decompressed
};

struct ServedAsset {
    std::string content_type;
    std::vector<std::uint8_t> bytes;
};

class AssetTable {
  public:
    AssetTable() = default;
    explicit AssetTable(std::span<const EmbeddedAsset> entries) : m_entries(entries) {}

    // "/" and "" map to "/index.html", and so does any other page route (a
    // path without a file extension outside /assets/ that is not a file); a
    // query or fragment is ignored. Not found: no value. A corrupt entry: an error.
    std::optional<Result<ServedAsset>> lookup(std::string_view path) const;
    std::span<const EmbeddedAsset> entries() const { return m_entries; }

  private:
    std::span<const EmbeddedAsset> m_entries;
};

// By file extension; unknown extensions are "application/octet-stream".
std::string_view content_type_for(std::string_view path);

} // namespace vt

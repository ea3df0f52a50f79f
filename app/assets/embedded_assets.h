// The page's files as compiled into the program: each file one Brotli
// stream, with the SHA-256 digests the security policy lists.
//
// tools/embed-assets.mjs generates the table from the page's build output at
// build time; the program reads no file of the page from disk.
//
//   const assets::AssetTable& table = assets::embedded_assets();
//   if (const assets::Asset* index = table.find("/index.html")) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

struct Asset {
  std::string_view path;                 // URL path with a leading "/": "/assets/index-1a2b.js"
  std::span<const std::uint8_t> brotli;  // the file compressed as one Brotli stream
};

// The digests of the inline scripts of one page.
struct PageDigests {
  std::string_view page;  // "/index.html"
  std::span<const std::string_view> digests;
};

struct AssetTable {
  std::span<const Asset> assets;  // sorted by path
  // One "'sha256-<Base64>'" source per script asset (its uncompressed bytes).
  std::span<const std::string_view> script_digests;
  std::span<const PageDigests> page_digests;

  // The asset stored under exactly `path`, or nullptr.
  const Asset* find(std::string_view path) const;
  // The page's own digests followed by every script digest.
  std::vector<std::string> digests_for(std::string_view page) const;
};

// The table compiled into this program (generated source).
const AssetTable& embedded_assets();

}  // namespace assets

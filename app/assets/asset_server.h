// Serving the page's files to the webview under the security policy.
//
// The shell's app scheme hands every request path to serve(); the answer is
// the decompressed file with its MIME type and, for pages and scripts, the
// Content-Security-Policy to send with it. Nothing is cached: every request
// decompresses its file again.
//
//   assets::AssetServer server(assets::embedded_assets(), policy);
//   assets::Served page = server.serve("/");   // "/index.html" with its policy
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/assets/embedded_assets.h"

namespace assets {

// What the policy starts from and what the shell adds to it.
struct PolicyInputs {
  std::string configured;                    // "default-src 'self'; img-src ..."
  std::vector<std::string> script_sources;   // added to script-src: "'wasm-unsafe-eval'"
  std::vector<std::string> connect_sources;  // added to connect-src: "'self'", the ipc origin
};

// Placeholders a page may carry; each is replaced by a fresh nonce that the
// served policy allows in style-src or script-src.
inline constexpr std::string_view kStyleNoncePlaceholder = "__TESSALINE_STYLE_NONCE__";
inline constexpr std::string_view kScriptNoncePlaceholder = "__TESSALINE_SCRIPT_NONCE__";

struct Served {
  bool found = false;
  std::string path;  // the stored path that answered
  std::string mime;
  std::vector<std::uint8_t> body;
  std::optional<std::string> policy;  // Content-Security-Policy, when the answer carries one
};

class AssetServer {
 public:
  AssetServer(const AssetTable& table, PolicyInputs policy);

  // The answer for one request path (as in the URL, percent-encoded). A path
  // that is not stored falls back to path.html, path/index.html, then
  // /index.html; `found` is false only when even that is missing.
  Served serve(std::string_view request_path) const;

 private:
  const AssetTable& table_;
  PolicyInputs policy_;
};

// Decompresses one Brotli stream; nullopt when it is not a valid stream.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> brotli);

// The MIME type of a path, from its extension.
std::string mime_type(std::string_view path);

// Percent-decodes a URL path as UTF-8, replacing invalid sequences by U+FFFD.
std::string percent_decode(std::string_view text);

}  // namespace assets

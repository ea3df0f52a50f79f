/*
 * Answers page requests from a table of compressed files and composes the Content-Security-Policy
 * for pages and scripts. serve() decodes the path, tries up to four stored names until one
 * decompresses, then parses the configured policy into directives, adds nonces, digests and the
 * shell's sources, and joins them back into text. A page's nonces go into its body and its policy
 * in the same call, so the two belong together. The table is held by reference and must outlive
 * the server.
 */
#include "app/assets/asset_server.h"

#include <brotli/decode.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>

#include <spdlog/spdlog.h>

#include "app/util/utf8.h"

namespace assets {
namespace {

// A policy as an ordered list of directives, each a name and its sources.
struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    // Trailing blanks leave `start` at the end of the text, so no empty word is added: " a  b "
    // gives "a" and "b".
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> directives;
  std::size_t i = 0;
  // `i` may equal the size: after a final ";" one empty piece is still read, and dropped below
  // because it has no words. The last piece sets `i` to size + 1, which ends the loop.
  while (i <= policy.size()) {
    std::size_t end = policy.find(';', i);
    if (end == std::string_view::npos) end = policy.size();
    auto words = split_words(policy.substr(i, end - i));
    if (!words.empty()) directives.push_back({words.front(), std::vector<std::string>(words.begin() + 1, words.end())});
    i = end + 1;
  }
  return directives;
}

std::string join_policy(const std::vector<Directive>& directives) {
  std::string out;
  for (const Directive& d : directives) {
    if (!out.empty()) out.append("; ");
    out.append(d.name);
    for (const std::string& s : d.sources) out.append(" ").append(s);
  }
  return out;
}

void add_to(std::vector<Directive>& directives, std::string_view name, std::span<const std::string> sources) {
  auto it = std::ranges::find(directives, name, &Directive::name);
  // A directive that is missing is created with only the new sources. Browsers then stop applying
  // default-src to that kind of content, so default-src 'self' does not carry over to a script-src
  // made here.
  if (it == directives.end()) {
    directives.push_back({std::string(name), {}});
    // push_back may move the elements, so the iterator is taken again.
    it = directives.end() - 1;
  }
  for (const std::string& s : sources)
    if (std::ranges::find(it->sources, s) == it->sources.end()) it->sources.push_back(s);
}

std::string fresh_nonce() {
  std::uint64_t n = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&n), sizeof n) != 1)
    spdlog::error("no random bytes for a policy nonce");
  // Decimal digits can stand in an HTML attribute and in a policy source without escaping.
  return std::to_string(n);
}

// Replaces every occurrence of `placeholder` in `page` by its own fresh nonce
// and answers the nonce sources to allow.
std::vector<std::string> replace_nonces(std::string& page, std::string_view placeholder) {
  std::vector<std::string> sources;
  std::size_t at = 0;
  while ((at = page.find(placeholder, at)) != std::string::npos) {
    std::string nonce = fresh_nonce();
    page.replace(at, placeholder.size(), nonce);
    // The search goes on behind the inserted nonce, so replaced text is not scanned again.
    at += nonce.size();
    sources.push_back("'nonce-" + nonce + "'");
  }
  return sources;
}

}  // namespace

const Asset* AssetTable::find(std::string_view path) const {
  // The binary search relies on the table being sorted by path. It yields the first path not less
  // than the one sought, so equality is still checked.
  auto it = std::ranges::lower_bound(assets, path, {}, &Asset::path);
  return it != assets.end() && it->path == path ? &*it : nullptr;
}

std::vector<std::string> AssetTable::digests_for(std::string_view page) const {
  std::vector<std::string> out;
  for (const PageDigests& p : page_digests)
    if (p.page == page) out.insert(out.end(), p.digests.begin(), p.digests.end());
  out.insert(out.end(), script_digests.begin(), script_digests.end());
  return out;
}

std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> brotli) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(brotli.size());
  std::array<std::uint8_t, 4096> buffer;
  const std::uint8_t* next_in = brotli.data();
  std::size_t available_in = brotli.size();
  BrotliDecoderResult result;
  do {
    std::uint8_t* next_out = buffer.data();
    std::size_t available_out = buffer.size();
    // The decoder has the whole input from the start, so a request for more input means a
    // truncated stream; it ends the loop and counts as a failure below.
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    // `next_out` has moved past the bytes written, so only the filled part of the buffer is
    // copied.
    out.insert(out.end(), buffer.data(), next_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  // Bytes left over after a complete stream are refused as well.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

std::string mime_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".txt", "text/plain"},
  }};
  // The comparison is case-sensitive, so "a.PNG" gets the default type. Each extension includes
  // its dot, so ".js" does not match "a.mjs".
  for (const auto& [ext, type] : kTypes)
    if (path.ends_with(ext)) return std::string(type);
  return "application/octet-stream";
}

std::string percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist and be hexadecimal, else the "%" stays as it is: "%41" gives 4 * 16 +
    // 1 = 65, "A", while "%4" is unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  // UTF-8 is checked only after all bytes are decoded, because one character may span several
  // escapes, as "%C3%A9" does.
  return util::make_valid_utf8(bytes);
}

AssetServer::AssetServer(const AssetTable& table, PolicyInputs policy) : table_(table), policy_(std::move(policy)) {}

Served AssetServer::serve(std::string_view request_path) const {
  std::string_view raw = request_path;
  // One trailing slash is dropped before decoding, so "/" becomes empty and then "index.html",
  // while an encoded "%2F" at the end is kept.
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (path.empty()) path = "index.html";
  else if (path.front() == '/') path.erase(0, 1);

  // The stored file, else the fallbacks a client-side route needs.
  const std::array<std::string, 4> candidates = {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                                 "/index.html"};
  Served served;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Asset* asset = table_.find(candidates[i]);
    if (!asset) continue;
    auto body = decompress(asset->brotli);
    // A stream that does not decompress is treated like a missing file, and the next candidate is
    // tried.
    if (!body) continue;
    if (i == 3 && path != "index.html") spdlog::debug("asset {} not stored: serving /index.html", path);
    served.found = true;
    served.path = candidates[i];
    served.body = std::move(*body);
    break;
  }
  if (!served.found) {
    spdlog::error("asset {} not found", path);
    return served;
  }
  // The type follows the stored path, so "/about" answered by "/about.html" is text/html.
  served.mime = mime_type(served.path);

  // Pages get nonces for their placeholders and the digests of every script;
  // scripts carry the policy too, so workers run under it as well.
  bool page = served.path.ends_with(".html");
  if (!page && !served.path.ends_with(".js") && !served.path.ends_with(".mjs")) return served;
  auto directives = parse_policy(policy_.configured);
  if (page) {
    std::string text(served.body.begin(), served.body.end());
    auto style_nonces = replace_nonces(text, kStyleNoncePlaceholder);
    auto script_nonces = replace_nonces(text, kScriptNoncePlaceholder);
    // The check matters because add_to creates a missing directive even for an empty list, and a
    // style-src without sources would block every style.
    if (!style_nonces.empty()) add_to(directives, "style-src", style_nonces);
    if (!script_nonces.empty()) add_to(directives, "script-src", script_nonces);
    served.body.assign(text.begin(), text.end());
  }
  // For a script, page_digests normally has no entry, so this adds just the table's script
  // digests.
  add_to(directives, "script-src", table_.digests_for(served.path));
  add_to(directives, "script-src", policy_.script_sources);
  add_to(directives, "connect-src", policy_.connect_sources);
  served.policy = join_policy(directives);
  return served;
}

}  // namespace assets

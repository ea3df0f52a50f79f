/*
 * Fills the configuration from compiled-in constants and answers access questions against its
 * lists. Both URL checks share one prefix matcher: opening needs only a match, while fetching also
 * inspects what follows the fixed part, first for single characters and then segment by segment.
 */
#include "app/config/app_config.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace config {

engine::Result<AppConfig> build_config() {
  AppConfig c;
  c.product_name = std::string(kProductName);
  c.version = std::string(kVersion);
  c.identifier = kIdentifier;
  c.main_window = WindowConfig{
      .label = "main",
      .page = "index.html",
      .title = "Tessaline",
      .width = 1400,
      .height = 900,
      .min_width = 1000,
      .min_height = 660,
      .resizable = true,
  };
  c.security_policy =
      "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
      "worker-src 'self' blob:; font-src 'self' data:";
  // WebKitGTK refuses an external script that only a digest allows, so the
  // embedded table's own origin is allowed as well; inline and foreign
  // scripts stay refused.
  c.shell_script_sources = {"'self'", "'wasm-unsafe-eval'"};
  c.shell_connect_sources = {"'self'", std::string(kIpcOrigin)};
  c.granted_windows = {"main", "help"};
  c.openable_url_patterns = {"mailto:*", "tel:*", "http://*", "https://*"};
  // The slash before the star ends the base at a segment border, so base + "x/account.php" does
  // not match.
  c.fetch_url_patterns = {std::string(kAccountServiceBase) + "/*"};
  return c;
}

bool window_granted(const AppConfig& config, std::string_view label) {
  return std::ranges::find(config.granted_windows, label) != config.granted_windows.end();
}

namespace {

// The part of `url` after the fixed part of the first pattern it matches
// ("*" matches any remainder), or nullopt when it matches none.
std::optional<std::string_view> pattern_remainder(const std::vector<std::string>& patterns, std::string_view url) {
  for (const std::string& pattern : patterns) {
    if (!pattern.empty() && pattern.back() == '*') {
      std::string_view fixed = std::string_view(pattern).substr(0, pattern.size() - 1);
      if (url.starts_with(fixed)) return url.substr(fixed.size());
    } else if (url == pattern) {
      return std::string_view();
    }
  }
  return std::nullopt;
}

bool is_dot_segment(std::string_view segment) {
  std::string lower(segment);
  // Lowering the case lets "%2E%2e" equal "%2e%2e". The cast to unsigned char is needed because
  // tolower is undefined for negative values.
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (std::string_view dot : {".", "..", "%2e", "%2e%2e", ".%2e", "%2e."})
    if (lower == dot) return true;
  return false;
}

}  // namespace

bool url_openable(const AppConfig& config, std::string_view url) {
  return pattern_remainder(config.openable_url_patterns, url).has_value();
}

bool url_fetchable(const AppConfig& config, std::string_view url) {
  auto rest = pattern_remainder(config.fetch_url_patterns, url);
  if (!rest) return false;
  if (std::ranges::any_of(*rest, [](char ch) {
        auto u = static_cast<unsigned char>(ch);
        return u <= 0x20 || u == 0x7f || ch == '\\';
      }))
    return false;
  // Dot segments count only in the path, so a query or fragment is cut off first.
  std::string_view path = rest->substr(0, rest->find_first_of("?#"));
  for (std::size_t start = 0;;) {
    std::size_t slash = path.find('/', start);
    // For "a/./b" the segments are "a", then ".", which refuses the URL. An empty remainder is one
    // empty segment and passes.
    if (is_dot_segment(path.substr(start, slash == path.npos ? path.npos : slash - start))) return false;
    if (slash == path.npos) return true;
    start = slash + 1;
  }
}

}  // namespace config

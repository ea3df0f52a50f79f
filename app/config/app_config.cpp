#include "app/config/app_config.h"

#include <algorithm>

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
  return c;
}

bool window_granted(const AppConfig& config, std::string_view label) {
  return std::ranges::find(config.granted_windows, label) != config.granted_windows.end();
}

bool url_openable(const AppConfig& config, std::string_view url) {
  return std::ranges::any_of(config.openable_url_patterns, [&](const std::string& pattern) {
    if (!pattern.empty() && pattern.back() == '*')
      return url.starts_with(std::string_view(pattern).substr(0, pattern.size() - 1));
    return url == pattern;
  });
}

}  // namespace config

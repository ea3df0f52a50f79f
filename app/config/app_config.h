// The application's compiled-in configuration: identity, the one window that
// exists at start, the page's security policy and which shell operations the
// page may use.
//
// Built once at start-up, on a thread of its own (app_lib::run), and never
// changed afterwards:
//
//   auto config = config::build_config();
//   config->main_window.title;       // "Tessaline"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace config {

inline constexpr std::string_view kProductName = "Tessaline";
inline constexpr std::string_view kVersion = TESSALINE_VERSION;  // from CMake's project()
inline constexpr const char* kIdentifier = "com.harlowen.tessaline";
inline constexpr std::string_view kProgramName = "loomquill";
inline constexpr std::string_view kDescription = "Stickdatei-Editor: macht aus Bildern Stiche";

// The application-internal URL schemes: assets and commands.
inline constexpr const char* kAssetScheme = "app";
inline constexpr const char* kIpcScheme = "ipc";
inline constexpr std::string_view kAssetOrigin = "app://localhost";
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";

// The account service base: its HTTPS origin followed by "/licence", a
// setting of the build (TESSALINE_ACCOUNT_SERVICE_BASE).
inline constexpr std::string_view kAccountServiceBase = TESSALINE_ACCOUNT_SERVICE_BASE;

struct WindowConfig {
  std::string label;
  std::string page;  // asset path of the page it shows
  std::string title;
  int width = 0, height = 0;          // inner size at creation, logical pixels
  int min_width = 0, min_height = 0;  // minimum inner size
  bool resizable = true;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig main_window;
  // The page's content security policy as configured; the asset server
  // extends it per response (asset_server.h).
  std::string security_policy;
  // Sources the shell itself needs in the policy: its own scripts and
  // WebAssembly compilation for the engine, and the command scheme for the
  // bridge's fetch calls.
  std::vector<std::string> shell_script_sources;
  std::vector<std::string> shell_connect_sources;
  // Labels of the windows whose pages may use shell operations.
  std::vector<std::string> granted_windows;
  // URL patterns ("*" matches any remainder) that the page may open.
  std::vector<std::string> openable_url_patterns;
  // URL patterns that the page's HTTPS fetch may reach: the account service.
  std::vector<std::string> fetch_url_patterns;
};

// Builds the configuration value (on the configuration thread).
engine::Result<AppConfig> build_config();

// Whether a page in window `label` may use shell operations at all.
bool window_granted(const AppConfig& config, std::string_view label);

// Whether the page may open `url` in the system's default handler.
bool url_openable(const AppConfig& config, std::string_view url);

// Whether the page's HTTPS fetch may send a request to `url`: it matches a
// fetch pattern and, after the pattern's fixed part, holds no dot segment,
// backslash, space or control character that could lead the request out of
// it once the URL is normalised.
bool url_fetchable(const AppConfig& config, std::string_view url);

}  // namespace config

// Linux folders: the XDG base directories under the application identifier,
// and the XDG Documents directory ($XDG_DATA_HOME/<id>, $XDG_CACHE_HOME/<id>,
// $XDG_DATA_HOME/<id>/logs, user-dirs' DOCUMENTS or ~/Documents).
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/config/app_config.h"
#include "app/platform/folders.h"

namespace platform {
namespace {

using engine::Result;
namespace fs = std::filesystem;

Result<fs::path> home() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return engine::makeError(kFoldersUnavailable, "HOME is not set");
  return fs::path(home);
}

// An XDG base directory: the variable when it holds an absolute path, else
// the fallback under the home folder.
Result<fs::path> base_dir(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return fs::path(value);
  auto h = home();
  if (!h) return h.error();
  return *h / fallback;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/Docs".
Result<fs::path> documents_from_user_dirs(const fs::path& home) {
  auto config = base_dir("XDG_CONFIG_HOME", ".config");
  if (!config) return config.error();
  std::ifstream in(*config / "user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) return home / fs::path(value.substr(5)).relative_path();
    if (!value.empty() && value.front() == '/') return fs::path(value);
  }
  return home / "Documents";
}

class LinuxFolders final : public Folders {
 public:
  Result<fs::path> data() const override {
    auto base = base_dir("XDG_DATA_HOME", ".local/share");
    if (!base) return base.error();
    return *base / config::kIdentifier;
  }
  Result<fs::path> cache() const override {
    auto base = base_dir("XDG_CACHE_HOME", ".cache");
    if (!base) return base.error();
    return *base / config::kIdentifier;
  }
  Result<fs::path> logs() const override {
    auto d = data();
    if (!d) return d.error();
    return *d / "logs";
  }
  Result<fs::path> documents() const override {
    auto h = home();
    if (!h) return h.error();
    return documents_from_user_dirs(*h);
  }
};

}  // namespace

const Folders& folders() {
  static const LinuxFolders instance;
  return instance;
}

}  // namespace platform

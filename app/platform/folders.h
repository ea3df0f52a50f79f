// The folders the application keeps its files in, and the user's Documents.
//
// Generic code asks platform::folders() and never builds these paths itself,
// so each platform resolves them its own way (folders_linux.cpp: the XDG
// base directories and the XDG Documents directory). Nothing is created here:
// callers create the subfolders they need.
//
//   auto data = platform::folders().data();
//   if (!data) return data.error();            // "folders.unavailable"
//   auto catalog = *data / "stitch-fonts" / "catalog-v1.json";
#pragma once

#include <filesystem>

#include "engine/result.h"

namespace platform {

class Folders {
 public:
  virtual ~Folders() = default;

  // Where the application keeps its own data (recovery slots, font stores).
  virtual engine::Result<std::filesystem::path> data() const = 0;
  // Where it keeps files it can re-create (prepared documents, staging).
  virtual engine::Result<std::filesystem::path> cache() const = 0;
  // Where its log files go.
  virtual engine::Result<std::filesystem::path> logs() const = 0;
  // The user's Documents folder.
  virtual engine::Result<std::filesystem::path> documents() const = 0;
};

// The folders of this platform for this application. Each call resolves them
// again from the environment, so tests may point them elsewhere.
const Folders& folders();

// The error code of a folder that cannot be resolved.
inline constexpr const char* kFoldersUnavailable = "folders.unavailable";

}  // namespace platform

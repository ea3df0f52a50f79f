// Asks the update host whether a newer version exists: fetches the update
// manifest and hands it to the page, which checks it. Nothing is downloaded
// or installed here.
//
//   desktop_update_check {} -> {manifest: <the JSON as parsed>, platform: "linux"}
//                            | "updates.failed"
//
//   auto answer = updates::desktop_update_check({.host = "https://updates.example"});
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/result.h"

namespace updates {

inline constexpr const char* kUpdatesFailed = "updates.failed";
inline constexpr const char* kManifestPath = "/tessa-line/desktop-updates.json";
inline constexpr std::size_t kMaxManifestBytes = 16384;
inline constexpr std::chrono::seconds kTimeout{5};  // for connecting, and for the whole request
// The platform name of this build in the manifest.
inline constexpr const char* kPlatform = "linux";

struct UpdateHost {
  std::string host;  // an https origin, "https://updates.example"
  // Certificates to trust in place of the system's (tests only).
  std::optional<std::filesystem::path> trusted_certificates;
};

// The update host of this build: the configuration text's VITE_UPDATE_HOST.
UpdateHost configured_update_host();

// GETs the manifest (no redirects followed, "Accept: application/json",
// "Cache-Control: no-cache"). Every failure is kUpdatesFailed: no
// connection or time-out, a status from 400 to 599, a body over 16,384 bytes
// or one that is not JSON. Nothing is logged and nothing retried.
engine::Result<nlohmann::json> desktop_update_check(const UpdateHost& host);

}  // namespace updates

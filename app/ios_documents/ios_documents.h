// The tablet document bridge: the six "ios_" commands the shared page calls
// on a tablet, where the user's files are reached only through the
// platform's document service (destinations and documents picked by the
// user, read, written and renamed through references).
//
// This desktop build has no such service. Every command checks its
// arguments as on the tablet, builds the request the document service would
// take and hands it to a DocumentService; the desktop's service drops it and
// answers "iOS only". ios_stage_media does its whole work here: it copies a
// picture or video into a private staging folder and answers the path.
//
//   auto folder = ios_documents::prepared(app, files);       // staged copies
//   auto published = ios_documents::publish(app, target, *folder, names);
//   ios_documents::release(app, target);                     // always,
//   afterwards
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/router.h"
#include "engine/result.h"

namespace ios_documents {

namespace fs = std::filesystem;
using commands::Bytes;
using commands::NamedFile;
using engine::Result;
using engine::Status;

inline constexpr const char* kIosOnly = "iOS only";
inline constexpr const char* kAccessError = "iosDocuments.error.access";
inline constexpr const char* kNameError = "iosDocuments.error.name";
inline constexpr const char* kStagingFolder = "ios-save-staging";
inline constexpr std::string_view kReferencePrefix = "kiv-document://";

// The platform's document service: takes one request {action, ...} and
// answers for the command that built it.
class DocumentService {
 public:
  virtual ~DocumentService() = default;
  virtual Result<nlohmann::json> request(const nlohmann::json& request) = 0;
};

// What the bridge works with: where staging folders go and the service.
struct Application {
  std::function<Result<fs::path>()> local_data;
  DocumentService* documents = nullptr;
};

// The process's: the platform's data folder and this build's service, which
// drops every request and answers "iOS only".
const Application& application();

// Creates or truncates `path` (0666 before the file-creation mask), writes
// all bytes and syncs them. Error: the operating system's text.
Status complete_write(const fs::path& path, std::span<const std::uint8_t> bytes);

// Writes the files and their companions into a new staging folder
// "<local data>/ios-save-staging/<uuid>" and answers it. Empty data, a name
// safe_name refuses, a repeated name or a companion extension that is not
// ASCII letters and digits is "iosDocuments.error.name"; on any failure the
// folder is removed again.
Result<fs::path> prepared(const Application& app, const std::vector<NamedFile>& files);

// Hands the staged `names` of `folder` to the destination `target_id`:
// "iosDocuments.error.access" for a target id that is no UUID or a name
// safe_name refuses; otherwise the document service's answer.
Result<nlohmann::json> publish(const Application& app, std::string_view target_id, const fs::path& folder,
                               const std::vector<std::string>& names);

// Tells the document service that the destination is no longer needed.
void release(const Application& app, std::string_view target_id);

// A companion's name: `name` with its extension replaced by `ext` (".ext"
// appended when it has none).
std::string companion_name(std::string_view name, std::string_view ext);

// The command bodies, over `app`.
Result<std::string> stage_media(const Application& app, const std::string& name, const Bytes& data);
Result<nlohmann::json> adopt_document(const Application& app, const std::string& path);
Result<nlohmann::json> read_document(const Application& app, const std::string& reference, bool companion);
Result<nlohmann::json> save_files(const Application& app, const std::string& target_id,
                                  const std::vector<NamedFile>& files);
Result<nlohmann::json> document(const Application& app, const nlohmann::json& request);

}  // namespace ios_documents

/*
 * Keeps the sealed list of files that may be written again without a dialog. remember_destination
 * reads the whole list, adds one path and replaces the file; can_write asks the known paths first
 * and the list second. Both compare canonical paths, so a symlink and its target count as one
 * destination. read_destinations takes no lock itself: both of them call it while holding the
 * mutex, which is not recursive.
 */
#include "app/protected_documents/destinations.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/known_paths/known_paths.h"
#include "app/protected_documents/file_reading.h"
#include "app/util/atomic_file.h"
#include "app/util/utf8.h"
#include "document-codec/container.h"

namespace protected_documents {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::mutex& destinations_lock() {
  static std::mutex lock;
  return lock;
}

engine::Error error(const char* code, std::string detail) { return engine::Error{code, std::move(detail)}; }

}  // namespace

engine::Result<fs::path> destinations(const Storage& storage) {
  if (storage.data.empty()) return error(util::kIoError, "the application data folder is unknown");
  std::error_code ec;
  fs::create_directories(storage.data, ec);
  if (ec) return error(util::kIoError, "could not create " + storage.data.string());
  // Each sort of keyring has its own file, so a test run does not replace the production list.
  return storage.data / (storage.keyring().production ? kDestinationsFile : kTestDestinationsFile);
}

engine::Result<std::vector<std::string>> read_destinations(const Storage& storage) {
  auto file = destinations(storage);
  if (!file) return file.error();
  auto bytes = read_file(*file);
  if (!bytes) return bytes.error();
  // Before the first publication there is no list file, which is an empty list and no error.
  if (!*bytes) return std::vector<std::string>{};
  auto opened = document_codec::open(storage.keyring(), **bytes);
  if (!opened) return opened.error();
  if (opened->kind != document_codec::Kind::recent) {
    return error(document_codec::codes::invalid, "the destinations list is not a \"recent\" container");
  }
  // The last argument turns exceptions off: broken text gives a discarded value, which then fails
  // the array test.
  const Json list = Json::parse(opened->body.begin(), opened->body.end(), nullptr, false);
  if (!list.is_array()) return error(document_codec::codes::invalid, "the destinations list is no JSON array");
  std::vector<std::string> paths;
  for (const Json& item : list) {
    // One wrong entry refuses the whole list, so remember_destination cannot write it back with
    // entries missing.
    if (!item.is_string()) return error(document_codec::codes::invalid, "a destination is not a text");
    paths.push_back(item.get<std::string>());
  }
  return paths;
}

engine::Status remember_destination(const Storage& storage, const fs::path& path) {
  std::lock_guard lock(destinations_lock());
  auto paths = read_destinations(storage);
  if (!paths) return paths.error();
  std::error_code ec;
  // canonical fails for a file that does not exist, so this must run after the file was written.
  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return error(util::kIoError, "could not resolve " + path.string());
  if (std::find(paths->begin(), paths->end(), canonical.native()) != paths->end()) return engine::Ok{};
  // File names on Linux may hold arbitrary bytes, but dump throws on text that is not UTF-8.
  if (!util::valid_utf8(canonical.native())) return error(util::kIoError, "the path is not valid UTF-8 text");
  paths->push_back(canonical.native());
  const std::string body = Json(*paths).dump();
  auto sealed = document_codec::seal(storage.keyring(), document_codec::Kind::recent,
                                     util::ByteView(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                                     std::nullopt);
  if (!sealed) return sealed.error();
  auto file = destinations(storage);
  if (!file) return file.error();
  return util::atomic_bytes(*file, *sealed);
}

engine::Result<bool> can_write(const Storage& storage, const fs::path& path) {
  if (known_paths::is_known_path(path)) return true;
  std::lock_guard lock(destinations_lock());
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return error("documents.access", "could not resolve " + path.string());
  auto paths = read_destinations(storage);
  if (!paths) return paths.error();
  return std::find(paths->begin(), paths->end(), canonical.native()) != paths->end();
}

}  // namespace protected_documents

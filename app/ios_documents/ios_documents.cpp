/*
 * Checks the arguments of the tablet commands, writes file contents into a staging folder where
 * needed, and passes the rest as JSON requests to the Application's DocumentService. A save runs
 * prepared, publish and release in that order, and the staged files must exist until publish
 * returns because the request carries only their paths. Staging a picture or video ends after
 * prepared and leaves its folder in place, since the caller gets a path into it. Checks come
 * before any disk write or request they guard, so refused input does not reach the service, apart
 * from the release of a save's target.
 */
#include "app/ios_documents/ios_documents.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <set>

#include "app/known_paths/known_paths.h"
#include "app/platform/folders.h"
#include "app/publication/file_guard.h"
#include "app/util/random_id.h"

namespace ios_documents {
namespace {

using nlohmann::json;

engine::Error error(std::string text, std::string detail = {}) {
  return engine::Error{std::move(text), std::move(detail)};
}

// The system's text becomes the error code itself, not the detail, so callers see for example "No
// such file or directory" as the code.
engine::Error os_error(int number) { return error(std::strerror(number)); }

// This build's document service: the tablet's would take the request.
class NoDocumentService : public DocumentService {
 public:
  Result<json> request(const json&) override { return error(kIosOnly, "no document service on this platform"); }
};

// Compares ASCII ranges directly so that the locale has no say. Dots and separators are refused
// because the extension becomes part of a file name: "in.f" fails, "BMP" passes with its case
// kept.
bool companion_extension(std::string_view ext) {
  if (ext.empty()) return false;
  for (char c : ext) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The comparison is exact, so the allowed lists are in lower case and the value has to arrive
// folded to match them.
template <std::size_t N>
bool one_of(const std::string& value, const std::array<std::string_view, N>& allowed) {
  for (std::string_view a : allowed) {
    if (value == a) return true;
  }
  return false;
}

// Writes in list order and stops at the first failure, leaving earlier files behind; prepared
// removes the folder. Files and companions share one set of used names, so a.dst and a.exp with an
// "inf" companion each collide on a.inf instead of one overwriting the other.
Status write_staged(const fs::path& folder, const std::vector<NamedFile>& files) {
  std::set<std::string> used;
  for (const NamedFile& file : files) {
    // The name is checked before it is joined to the folder, since a separator or ".." could lead
    // outside it. The insert comes last and reports a repeat through its second value.
    if (file.data.empty() || !known_paths::safe_name(file.name) || !used.insert(file.name).second) {
      return error(kNameError, "an empty, unsafe or repeated file name");
    }
    if (auto written = complete_write(folder / file.name, file.data); !written) return written;
    for (const auto& sidecar : file.sidecars.value_or(std::vector<commands::Sidecar>{})) {
      if (sidecar.data.empty() || !companion_extension(sidecar.ext)) {
        return error(kNameError, "an empty companion or a bad companion extension");
      }
      const std::string name = companion_name(file.name, sidecar.ext);
      if (!used.insert(name).second) return error(kNameError, "a repeated companion name");
      if (auto written = complete_write(folder / name, sidecar.data); !written) return written;
    }
  }
  return engine::Ok{};
}

}  // namespace

// Built on the first call and shared from then on. The service is declared first because app keeps
// a pointer to it; the data folder is looked up anew on each local_data call.
const Application& application() {
  static NoDocumentService none;
  static const Application app{[] { return platform::folders().data(); }, &none};
  return app;
}

Status complete_write(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_error(errno);
  std::size_t done = 0;
  // write may take fewer bytes than offered, so the loop goes on from the count done so far. A
  // signal before any byte was written is simply retried, and empty input skips the loop and
  // leaves an empty file.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close can overwrite errno.
      const int number = errno;
      ::close(fd);
      return os_error(number);
    }
    done += static_cast<std::size_t>(n);
  }
  // Success is reported only after the data was synced, so a late disk error still reaches the
  // caller.
  if (::fsync(fd) != 0) {
    const int number = errno;
    ::close(fd);
    return os_error(number);
  }
  // close can report a failed write too. The descriptor is not closed a second time, as its number
  // may already belong to another file.
  if (::close(fd) != 0) return os_error(errno);
  return engine::Ok{};
}

// Only the last extension is replaced: "a.b.dst" with "inf" gives "a.b.inf", and ".hidden" gives
// ".hidden.inf".
std::string companion_name(std::string_view name, std::string_view ext) {
  const std::size_t dot = name.find_last_of('.');
  // A leading dot starts a name, not an extension.
  const std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
  return std::string(stem) + "." + std::string(ext);
}

Result<fs::path> prepared(const Application& app, const std::vector<NamedFile>& files) {
  auto data = app.local_data();
  if (!data) return data.error();
  // A new random folder per call keeps two saves with the same file names apart.
  const fs::path folder = *data / kStagingFolder / util::random_uuid();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return error(ec.message());
  if (auto written = write_staged(folder, files); !written) {
    // The outcome of the removal is ignored so that the caller gets the write error that caused
    // it.
    fs::remove_all(folder, ec);
    return written.error();
  }
  return folder;
}

// All names are checked while the list is built, so one bad name means that no request is sent at
// all.
Result<json> publish(const Application& app, std::string_view target_id, const fs::path& folder,
                     const std::vector<std::string>& names) {
  if (!util::is_uuid_text(target_id)) return error(kAccessError, "the target id is no UUID");
  json items = json::array();
  for (const std::string& name : names) {
    if (!known_paths::safe_name(name)) return error(kAccessError, "a name that cannot be published");
    items.push_back({{"name", name}, {"sourcePath", (folder / name).string()}});
  }
  return app.documents->request({{"action", "publish"}, {"targetId", target_id}, {"items", std::move(items)}});
}

// The answer is dropped on purpose: a failed release must not replace the result of the save.
void release(const Application& app, std::string_view target_id) {
  (void)app.documents->request({{"action", "releaseTarget"}, {"targetId", target_id}});
}

// Name, extension and content are checked in that order before anything is written, so a refusal
// leaves no folder behind.
Result<std::string> stage_media(const Application& app, const std::string& name, const Bytes& data) {
  static constexpr std::array<std::string_view, 5> kMedia = {"png", "jpg", "jpeg", "mp4", "webm"};
  if (!known_paths::safe_name(name)) return error(kNameError, "an unsafe file name");
  if (!one_of(publication::extension(name), kMedia)) return error(publication::kInvalid, "not a picture or video");
  if (auto checked = publication::helper(name, data); !checked) return checked.error();
  auto folder = prepared(app, {NamedFile{name, data, std::nullopt}});
  if (!folder) return folder.error();
  return (*folder / name).string();
}

Result<json> adopt_document(const Application& app, const std::string& path) {
  static constexpr std::array<std::string_view, 4> kDocuments = {"kiv", "tessal", "loomquill", "lqstitch"};
  // The page may adopt only a path already remembered in this run, not one it made up.
  if (!known_paths::is_known_path(path)) return error(kAccessError, "a path not known in this run");
  if (!one_of(publication::extension(path), kDocuments)) return error(kAccessError, "not a document");
  return app.documents->request({{"action", "adopt"}, {"path", path}});
}

Result<json> read_document(const Application& app, const std::string& reference, bool companion) {
  if (!reference.starts_with(kReferencePrefix)) return error(kAccessError, "not a document reference");
  return app.documents->request({{"action", companion ? "readCompanion" : "read"}, {"reference", reference}});
}

Result<json> save_files(const Application& app, const std::string& target_id, const std::vector<NamedFile>& files) {
  // Every early exit goes through this, because the target was chosen before the call and has to
  // be released even when nothing is published.
  auto refuse = [&](engine::Error failure) {
    release(app, target_id);
    return failure;
  };
  if (files.empty()) return refuse(error(kNameError, "no files"));
  for (const NamedFile& file : files) {
    // An empty companion list counts as none and is accepted.
    if (file.sidecars && !file.sidecars->empty()) {
      return refuse(error(publication::kInvalid, "companions are written by the machine export"));
    }
    if (auto checked = publication::helper(file.name, file.data); !checked) return refuse(checked.error());
  }
  auto folder = prepared(app, files);
  if (!folder) return refuse(folder.error());
  // Files with companions were refused above: the names are the files'.
  std::vector<std::string> names;
  for (const NamedFile& file : files) names.push_back(file.name);
  auto published = publish(app, target_id, *folder, names);
  std::error_code ignored;
  // Must follow publish, which names these files by path. Cleanup and release both run before the
  // result is looked at, so they happen on failure as well.
  fs::remove_all(*folder, ignored);
  release(app, target_id);
  if (!published) return published.error();
  // The count is added only to an object; another kind of answer goes back unchanged.
  if (published->is_object()) (*published)["count"] = files.size();
  return published;
}

Result<json> document(const Application& app, const json& request) {
  static constexpr std::array<std::string_view, 5> kActions = {"open", "rename", "location", "chooseTarget",
                                                               "releaseTarget"};
  const auto action = request.is_object() ? request.find("action") : request.end();
  // The order matters: find runs only on an object, the iterator is read only when the key exists,
  // and get<std::string> would throw on an action that is no string. An accepted request is
  // forwarded whole, with its other fields as they came.
  if (!request.is_object() || action == request.end() || !action->is_string() ||
      !one_of(action->get<std::string>(), kActions)) {
    return error(kAccessError, "an unknown document request");
  }
  return app.documents->request(request);
}

}  // namespace ios_documents

/*
 * Stores session text in sealed slot files and decides which write may replace one. A write takes
 * two steps: accept_write checks the token and records the revision under the lock, then
 * finish_write seals without the lock and checks again under it before touching the file. Token
 * and revisions are the shared state, and begin resets both. Reading and archiving do not consult
 * that state.
 */
#include "app/document_recovery/document_recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <nlohmann/json.hpp>

#include "app/util/atomic_file.h"
#include "app/util/random_id.h"

namespace document_recovery {
namespace {

using document_codec::Kind;
namespace codes = document_codec::codes;
constexpr const char* kHandoffStorage = "handoff.storage";

struct SlotRow {
  std::string_view name;
  Kind kind;
};
constexpr SlotRow kSlots[] = {
    {"loomquill.autosave", Kind::projectSession},
    {"loomquill.autosave.active", Kind::projectSession},
    {"loomquill.stitchSession", Kind::stitchSession},
    {"loomquill:recent", Kind::recent},
};

engine::Error error(const char* code, std::string detail) { return engine::Error{code, std::move(detail)}; }

std::string file_safe(std::string_view slot) {
  std::string name(slot);
  std::replace(name.begin(), name.end(), ':', '-');
  return name;
}

util::ByteView bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

engine::Result<Bytes> seal_text(const Storage& storage, Kind kind, std::string_view text) {
  return document_codec::seal(storage.keyring(), kind, bytes_of(text), std::nullopt);
}

// Opens a slot or archive file of `slot`'s kind; a missing file is nullopt.
engine::Result<std::optional<Bytes>> open_slot_file(const Storage& storage, const fs::path& file, Kind kind) {
  auto bytes = protected_documents::read_file(file);
  if (!bytes) return bytes.error();
  if (!*bytes) return std::optional<Bytes>{};
  auto opened = document_codec::open(storage.keyring(), **bytes);
  if (!opened) return opened.error();
  // A container that opens correctly but holds another kind is refused, so a misplaced file is not
  // taken for this slot's text.
  if (opened->kind != kind) return error(codes::invalid, "the slot file holds another kind");
  return std::optional<Bytes>(std::move(opened->body));
}

}  // namespace

engine::Result<Kind> slot_kind(std::string_view slot) {
  for (const auto& row : kSlots) {
    if (row.name == slot) return row.kind;
  }
  return error(codes::invalid, "no recovery slot of this name");
}

engine::Result<fs::path> path(const Storage& storage, std::string_view slot) {
  // The name is checked before it becomes part of a file name, so only names from the slot table
  // reach the disk.
  if (auto kind = slot_kind(slot); !kind) return kind.error();
  if (storage.data.empty()) return error(codes::io, "the application data folder is unknown");
  // Test and production keyrings use separate folders, which keeps their files from replacing each
  // other.
  const fs::path folder = storage.data / (storage.keyring().production ? kRecoveryFolder : kTestRecoveryFolder);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return error(codes::io, "could not create " + folder.string());
  return folder / (file_safe(slot) + ".protected");
}

engine::Result<Bytes> read_slot(const Storage& storage, std::string_view slot) {
  auto file = path(storage, slot);
  if (!file) return file.error();
  struct stat info {};
  // A failed stat, as for a missing file, falls through to the reader, which turns a missing file
  // into an empty result.
  if (::stat(file->c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) >= kMaxSlotFile) {
    return error(codes::tooLarge, "the slot file is too large");
  }
  // slot_kind cannot fail here, because path has already refused unknown names.
  auto text = open_slot_file(storage, *file, *slot_kind(slot));
  if (!text) return text.error();
  return *text ? std::move(**text) : Bytes{};
}

engine::Status archive(const Storage& storage, std::string_view slot, std::string_view text) {
  auto file = path(storage, slot);
  if (!file) return file.error();
  const Kind kind = *slot_kind(slot);
  // The hash in the name lets different texts lie side by side, while archiving the same text
  // again replaces the same file.
  const fs::path archive_file =
      file->parent_path() / ("legacy-" + file_safe(slot) + "-" + util::sha256_hex(bytes_of(text)) + ".protected");
  auto sealed = seal_text(storage, kind, text);
  if (!sealed) return sealed.error();
  if (auto written = util::atomic_bytes(archive_file, *sealed); !written) return written.error();
  auto stored = open_slot_file(storage, archive_file, kind);
  if (!stored) return stored.error();
  if (!*stored || !std::equal((*stored)->begin(), (*stored)->end(), text.begin(), text.end())) {
    return error(codes::io, "the archive does not read back as written");
  }
  return engine::Ok{};
}

engine::Result<bool> contains_tab(const Storage& storage, std::string_view slot, std::string_view tab_id) {
  auto file = path(storage, slot);
  if (!file) return file.error();
  auto text = open_slot_file(storage, *file, *slot_kind(slot));
  if (!text || !*text) return error(kHandoffStorage, "the slot cannot be read");
  // Parsing with exceptions off marks bad text as discarded instead of throwing. Valid JSON
  // without a tabs array is no error and answers false.
  const auto session = nlohmann::json::parse((*text)->begin(), (*text)->end(), nullptr, false);
  if (session.is_discarded()) return error(kHandoffStorage, "the slot holds no JSON");
  if (!session.is_object() || !session.contains("tabs") || !session["tabs"].is_array()) return false;
  return std::any_of(session["tabs"].begin(), session["tabs"].end(), [&](const nlohmann::json& tab) {
    return tab.is_object() && tab.contains("id") && tab["id"].is_string() && tab["id"].get<std::string>() == tab_id;
  });
}

Recovery::Generation Recovery::begin(const Storage& storage) {
  std::lock_guard lock(lock_);
  token_ = util::random_uuid();
  // Revisions restart with the token, so a new page instance can begin at 1 again.
  revisions_.clear();
  return {storage.keyring().production, token_};
}

engine::Result<std::optional<AcceptedWrite>> Recovery::accept_write(std::string_view slot, std::string_view token,
                                                                    std::uint64_t revision) {
  if (auto kind = slot_kind(slot); !kind) return kind.error();
  std::lock_guard lock(lock_);
  const auto recorded = revisions_.find(slot);
  const std::uint64_t highest = recorded == revisions_.end() ? 0 : recorded->second;
  // The empty check matters before the first begin, when an empty token would otherwise match.
  // With 3 recorded, 3 is stale and 4 passes; revision 0 does not pass even on an unused slot.
  if (token_.empty() || token != token_ || revision <= highest) return std::optional<AcceptedWrite>{};
  // Recorded before anything is stored, so a write that later fails cannot be retried under the
  // same revision.
  revisions_[std::string(slot)] = revision;
  return std::optional<AcceptedWrite>(AcceptedWrite{std::string(slot), std::string(token), revision});
}

// If revision 4 is still sealing when 5 is accepted, 4 no longer equals the recorded value and is
// dropped.
bool Recovery::current(const AcceptedWrite& write) const {
  const auto recorded = revisions_.find(write.slot);
  return write.token == token_ && recorded != revisions_.end() && recorded->second == write.revision;
}

engine::Result<bool> Recovery::finish_write(const Storage& storage, const AcceptedWrite& write,
                                            const std::optional<std::string>& text) {
  const Kind kind = *slot_kind(write.slot);
  // Sealing is the costly part, so it runs before the lock is taken.
  std::optional<Bytes> sealed;
  if (text) {
    auto bytes = seal_text(storage, kind, *text);
    if (!bytes) return bytes.error();
    sealed = std::move(*bytes);
  }
  // Held through the file change, so no newer write can be accepted between the check and the
  // replacement.
  std::lock_guard lock(lock_);
  if (!current(write)) return false;
  auto file = path(storage, write.slot);
  if (!file) return file.error();
  if (!sealed) {
    // A file that is already gone counts as emptied.
    if (::unlink(file->c_str()) != 0 && errno != ENOENT) return error(codes::io, "could not empty the slot");
    return true;
  }
  if (auto written = util::atomic_bytes(*file, *sealed); !written) return written.error();
  return true;
}

Recovery& recovery() {
  // Built once on the first call, even when several threads arrive together.
  static Recovery instance;
  return instance;
}

}  // namespace document_recovery

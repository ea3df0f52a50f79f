// Recovery slots: the page's working session (open project tabs, open stitch
// tabs, the active tab, the recent projects) kept in four sealed files that
// survive a crash or a quit.
//
// Each slot is one container in the recovery folder of the application data
// folder ("recovery-v1"). Only the page instance holding the current
// generation token may write, and each slot accepts only rising revisions, so
// an old page instance or a write overtaken by a newer one can never put older
// text over newer: such writes answer false. Writes replace files atomically,
// so a reader sees the old or the new text, never a mix.
//
//   auto generation = recovery.begin();                        // {production, token}
//   auto write = recovery.accept_write(slot, token, 1);        // router: the check
//   if (write && *write) recovery.finish_write(storage, **write, text);  // pool: seal and store
//   auto text = read_slot(storage, "loomquill.autosave");
//
// `Recovery` holds the generation; the commands use the process-wide one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/protected_documents/file_reading.h"
#include "app/protected_documents/storage.h"
#include "document-codec/container.h"
#include "engine/result.h"

namespace document_recovery {

namespace fs = std::filesystem;
using protected_documents::Bytes;
using protected_documents::kRecoveryFolder;
using protected_documents::kTestRecoveryFolder;
using protected_documents::Storage;

// Slot files above this are refused before they are read: the largest sealed
// body plus a header.
inline constexpr std::uint64_t kMaxSlotFile = (std::uint64_t{1} << 29) + 256;

// The container kind of a slot: "loomquill.autosave" and
// "loomquill.autosave.active" hold "project-session", "loomquill.stitchSession"
// "stitch-session", "loomquill:recent" "recent". Any other name (letter case
// counts) is "documents.invalid".
engine::Result<document_codec::Kind> slot_kind(std::string_view slot);

// The slot's file in the recovery folder (created when missing): the slot
// name with ":" replaced by "-", then ".protected".
engine::Result<fs::path> path(const Storage& storage, std::string_view slot);

// The slot's text; empty for an empty slot (no file). Errors:
// "documents.invalid", "documents.io", "documents.tooLarge", the container's.
engine::Result<Bytes> read_slot(const Storage& storage, std::string_view slot);

// Keeps `text` in an archive file beside the slot, named by the slot and the
// text's SHA-256, and reads it back to check it. Needs no token.
engine::Status archive(const Storage& storage, std::string_view slot, std::string_view text);

// Whether the slot's session text lists a tab with `tab_id` ({"tabs": [{"id"}]}).
// Error: "handoff.storage" for a missing, unreadable or foreign slot file.
engine::Result<bool> contains_tab(const Storage& storage, std::string_view slot, std::string_view tab_id);

// A write that passed the generation check and waits for its second phase.
struct AcceptedWrite {
  std::string slot;
  std::string token;
  std::uint64_t revision = 0;
};

// The recovery generation: the token of the page instance allowed to write
// and the highest revision accepted per slot.
class Recovery {
 public:
  struct Generation {
    bool production = false;
    std::string token;
  };

  // Starts a new generation: a fresh token, no revisions. Every write with an
  // older token is refused from now on.
  Generation begin(const Storage& storage);

  // Phase 1 of a write: "documents.invalid" for an unknown slot; nullopt (a
  // stale write, answered false) for another token or a revision not above
  // the slot's; else records the revision and answers the write to finish.
  engine::Result<std::optional<AcceptedWrite>> accept_write(std::string_view slot, std::string_view token,
                                                            std::uint64_t revision);

  // Phase 2: seals `text` (nullopt empties the slot) and replaces the slot
  // file, unless a newer write or generation overtook this one meanwhile.
  // Answers true when stored, false when overtaken.
  engine::Result<bool> finish_write(const Storage& storage, const AcceptedWrite& write,
                                    const std::optional<std::string>& text);

 private:
  bool current(const AcceptedWrite& write) const;  // under lock_

  std::mutex lock_;
  std::string token_;
  std::map<std::string, std::uint64_t, std::less<>> revisions_;
};

// The process-wide generation used by the commands.
Recovery& recovery();

}  // namespace document_recovery

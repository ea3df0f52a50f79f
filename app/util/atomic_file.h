// Atomic file replacement: how the native side writes every file that the
// user or the application relies on (documents, the destinations list,
// autosave slots, font stores, hand-off files, exported machine files).
//
// The target is never written in place. A new file is written next to it
// under a temporary name (".kiv-<uuid>.preparing"), synced to the storage
// device, and renamed over the target in one step; the directory is synced
// after the rename, so a success also survives a power cut. A reader sees the
// old file or the whole new one, never a partial file, and every failure
// leaves the target as it was and removes the temporary file.
//
//   if (auto done = util::atomic_bytes(path, sealed); !done)
//     return done.error();                                // "documents.io"
//
// A process killed in the middle leaves its temporary file behind; the
// application removes such leftovers from its folders at start-up with
// remove_stale_temporaries().
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "engine/result.h"

namespace util {

namespace fs = std::filesystem;
using ByteView = std::span<const std::uint8_t>;

inline constexpr const char* kIoError = "documents.io";

// Replaces `target` with exactly `bytes`. Error: "documents.io".
engine::Status atomic_bytes(const fs::path& target, ByteView bytes);

// Replaces `target` with a byte-for-byte copy of `source`, which must not
// change length while it is copied. Error: "documents.io".
engine::Status atomic_copy(const fs::path& source, const fs::path& target);

// The last step of both: renames `temporary` over `target` (replacing it) and
// syncs the directory. On failure both paths stay as they were.
engine::Status replace_file(const fs::path& temporary, const fs::path& target);

// A fresh temporary path in the directory of `target`.
fs::path temporary_path_for(const fs::path& target);

// Whether a file name has the exact form of a temporary name.
bool is_temporary_name(std::string_view file_name);

// Removes the temporary files that killed writers left in `folder` (not its
// subfolders) and answers how many were removed. Only names of the exact
// temporary form are touched. Call it at start-up, before anything writes to
// the folder.
std::size_t remove_stale_temporaries(const fs::path& folder);

// Fault injection for tests: the hook is asked before each step of a write.
enum class WriteStep { create, write, sync, rename };
enum class Fault {
  none,   // go on
  fail,   // the step fails, as on a full disk
  crash,  // the process "dies": stop at once, leaving the temporary file
};
using FaultHook = Fault (*)(WriteStep);
void set_fault_hook(FaultHook hook);  // nullptr restores normal writing

}  // namespace util

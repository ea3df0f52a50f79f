// Remembered destinations: the lasting permission to publish to a file
// without asking.
//
// Paths opened or saved in this run are known paths and are forgotten at exit;
// every file a publication wrote is also added to a sealed list in the
// application data folder, so a later save to it, even after a restart, goes
// ahead without a dialog. The list is a container of kind "recent" whose body
// is a JSON array of canonical absolute paths in the order first remembered,
// each once. Nothing removes an entry; deleting the list file empties it.
//
//   if (auto ok = can_write(storage, known_path); !ok) return ok.error();
//   else if (!*ok) return fail("documents.access");
//   ... write ...
//   remember_destination(storage, target);
//
// One process-wide lock serialises every read-modify-write of the list and
// every check against it; it is taken only after the known-path set's own
// lock was released.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/protected_documents/storage.h"
#include "engine/result.h"

namespace protected_documents {

inline constexpr const char* kDestinationsFile = "document-destinations.protected";
inline constexpr const char* kTestDestinationsFile = "document-destinations.test.protected";

// The list file's path ("document-destinations.protected", or the test name
// for a keyring without the production flag), creating the data folder.
// Error: "documents.io".
engine::Result<std::filesystem::path> destinations(const Storage& storage);

// The remembered paths; no list file gives an empty list. Errors:
// "documents.io", the container's codes, "documents.invalid" for a list that
// is not a "recent" container holding an array of texts.
engine::Result<std::vector<std::string>> read_destinations(const Storage& storage);

// Adds the canonical form of `path` (a file that was just written) to the list.
engine::Status remember_destination(const Storage& storage, const std::filesystem::path& path);

// Whether publishing may write to `path` without asking: true for a known path
// at once; else "documents.access" when the path does not resolve (a file
// that no longer exists), or whether the list holds its canonical form.
engine::Result<bool> can_write(const Storage& storage, const std::filesystem::path& path);

}  // namespace protected_documents

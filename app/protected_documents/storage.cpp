/*
 * Builds the Storage the documents operations run on, leaving a path empty where the platform gave
 * no folder, and clears leftover temporary files from the folders a Storage leads to.
 */
#include "app/protected_documents/storage.h"

#include <set>

#include "app/platform/folders.h"
#include "app/protected_documents/destinations.h"
#include "app/util/atomic_file.h"

namespace protected_documents {

Storage application_storage() {
  const auto& folders = platform::folders();
  auto cache = folders.cache();
  auto data = folders.data();
  return Storage{cache ? *cache : std::filesystem::path(), data ? *data : std::filesystem::path(),
                 &document_codec::Keyring::embedded};
}

std::size_t remove_stale_temporaries_at_start(const Storage& storage,
                                              const engine::Result<std::filesystem::path>& documents) {
  // A set, so a folder reached twice, such as a Documents folder that also holds a remembered
  // destination, is swept once.
  std::set<std::filesystem::path> folders;
  if (!storage.cache.empty()) folders.insert(storage.cache / kPreparedFolder);
  // An empty root must be skipped: joined with a subfolder name it would become a path relative to
  // the working directory.
  if (!storage.data.empty()) {
    folders.insert(storage.data);
    folders.insert(storage.data / (storage.keyring().production ? kRecoveryFolder : kTestRecoveryFolder));
  }
  if (documents) folders.insert(*documents);
  if (auto remembered = read_destinations(storage)) {
    for (const auto& path : *remembered) folders.insert(std::filesystem::path(path).parent_path());
  }
  std::size_t removed = 0;
  for (const auto& folder : folders) removed += util::remove_stale_temporaries(folder);
  return removed;
}

}  // namespace protected_documents

// Where the documents modules keep their files, and under which keyring.
//
// The command glue resolves the folders from the platform (an empty path
// means the folder could not be resolved, which the operations answer with
// "documents.io"); tests point them at temporary folders and pass the test
// keyring, so they never touch the user's files.
//
//   protected_documents::Storage storage = protected_documents::application_storage();
//   protected_documents::Storage in_tests{cache, data, &document_codec::test_keyring};
#pragma once

#include <cstddef>
#include <filesystem>

#include "document-codec/keyring.h"
#include "engine/result.h"

namespace protected_documents {

struct Storage {
  std::filesystem::path cache;  // the application cache folder (prepared documents)
  std::filesystem::path data;   // the application data folder (destinations, recovery slots)
  // Builds the keyring for one operation; the caller drops it afterwards.
  document_codec::Keyring (*keyring)() = &document_codec::Keyring::embedded;
};

// Prepared documents: <cache>/protected-documents/<id>.prepared.
inline constexpr const char* kPreparedFolder = "protected-documents";
// Recovery slots: <data>/recovery-v1, or recovery-test-v1 for a keyring
// without the production flag.
inline constexpr const char* kRecoveryFolder = "recovery-v1";
inline constexpr const char* kTestRecoveryFolder = "recovery-test-v1";

// The application's storage: the platform's cache and data folders and the
// built-in keyring.
Storage application_storage();

// Removes the temporary files that writers killed in an earlier run left
// behind: in the prepared-documents, data and recovery folders, the
// Documents folder and the folders of every remembered destination. Call it
// once at start-up, before any command runs; answers how many were removed.
std::size_t remove_stale_temporaries_at_start(const Storage& storage,
                                              const engine::Result<std::filesystem::path>& documents);

}  // namespace protected_documents

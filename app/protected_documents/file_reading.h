// Reading a whole file into memory, telling a missing file from a failed read.
//
//   auto bytes = protected_documents::read_file(path);
//   if (!bytes) return bytes.error();         // "documents.io"
//   if (!*bytes) return empty_slot();         // no such file
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/result.h"

namespace protected_documents {

using Bytes = std::vector<std::uint8_t>;

// The whole file, or nullopt when it does not exist. Any other failure
// (a directory, no permission, a read error, no memory) is "documents.io".
engine::Result<std::optional<Bytes>> read_file(const std::filesystem::path& path);

}  // namespace protected_documents

// Reading and writing ZIP archives: the containers of font packs and of the
// font-library backup.
//
// The reader takes the central directory as the truth (as unzip does) and
// streams each entry through a sink in chunks, so a caller can stop a
// hostile archive by its own budget before it has expanded. It reads stored
// and deflated entries (deflate by Boost.Beast's inflate) of single-disk
// archives without ZIP64 or encryption; the end of a stream is held to the
// sizes and CRC-32 the directory declares.
//
//   auto entries = readZipDirectory(bytes);
//   for (const ZipEntry& e : *entries)
//     auto done = streamZipEntry(bytes, e, [&](std::span<const std::uint8_t> chunk) -> Status {
//       out.insert(out.end(), chunk.begin(), chunk.end());
//       return Ok{};
//     });
//
// The writer deflates every file at level 6 and writes sizes and CRC in the
// local headers (no data descriptors), so the result passes `unzip -t` and
// the export guard's check of a backup.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/result.h"

namespace engine::fonts {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

struct ZipEntry {
  std::string name;     // the stored name as UTF-8 (bytes that are not UTF-8 read as Latin-1), "\" made "/"
  std::string rawName;  // the stored name before "\" was made "/"
  bool directory = false;
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint64_t packedSize = 0;
  std::uint64_t size = 0;         // the declared uncompressed size
  std::uint64_t localOffset = 0;  // of its local header
};

// The code of every archive failure; the detail says what broke
// ("Font archive checksum", "Font archive size mismatch", or a description
// of a damaged structure).
inline constexpr const char* kArchiveError = "format.invalid";
inline constexpr const char* kArchiveChecksum = "Font archive checksum";
inline constexpr const char* kArchiveSizeMismatch = "Font archive size mismatch";

// The entries of the central directory, in its order. Errors: an archive
// without an end record, a directory outside the data, several disks, ZIP64.
Result<std::vector<ZipEntry>> readZipDirectory(ByteSpan archive);

// Called with each chunk of an entry's bytes (at most 64 KiB); an error
// stops the stream and is answered as it is.
using ChunkSink = std::function<Status(ByteSpan chunk)>;

// Streams the bytes of `entry`. Errors: encrypted entries, methods other
// than stored and deflate, a local header that does not fit, a damaged
// deflate stream, more or fewer bytes than declared (kArchiveSizeMismatch,
// stopped as soon as the stream passes the declared size), a CRC-32 other
// than declared (kArchiveChecksum), and the sink's own errors.
Status streamZipEntry(ByteSpan archive, const ZipEntry& entry, const ChunkSink& sink);

// The CRC-32 of ZIP (reflected polynomial 0xEDB88320, all-ones start and end).
std::uint32_t crc32Of(ByteSpan bytes);

struct ZipFile {
  std::string name;  // UTF-8; flagged as such when it is not plain ASCII
  Bytes data;
};

// An archive of `files` in their order, each deflated at level 6, with a
// fixed time stamp (1980-01-01 00:00) so equal input gives equal bytes.
Bytes writeZip(const std::vector<ZipFile>& files);

}  // namespace engine::fonts

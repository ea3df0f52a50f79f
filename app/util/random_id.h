// Random identifiers and digests shared by the documents modules: version 4
// UUIDs (document ids, temporary names, recovery tokens) and SHA-256 digests
// in lower-case hexadecimal (prepared-document records, archive names).
//
//   std::string id = util::random_uuid();  // "1b4e28ba-2fa1-4d2b-..."
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace util {

// A random version 4 UUID in lower-case 8-4-4-4-12 form, drawn from the
// system's cryptographic random source.
std::string random_uuid();

// Whether `text` is a UUID in one of its standard text forms: 36 characters
// with hyphens or 32 without, hexadecimal digits in either letter case.
bool is_uuid(std::string_view text);

// Whether `text` names a UUID in any standard text form a document service
// writes target ids in: those of is_uuid, the 36-character form in braces
// ("{...}"), or as a URN ("urn:uuid:..."; the prefix in either letter case).
bool is_uuid_text(std::string_view text);

// The SHA-256 digest of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// The SHA-256 digest of a whole file, read 65,536 bytes at a time, or nullopt
// when the file cannot be opened or read.
std::optional<std::string> sha256_file_hex(const std::filesystem::path& path);

}  // namespace util

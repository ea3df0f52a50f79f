// The sealed document container: one file format for every document the
// native side keeps for the user (saved projects and stitch documents,
// prepared documents, autosave slots, the remembered destinations).
//
// Layout, all integers little-endian, nothing before or after:
//
//   offset  width  field
//   0       8      magic "RIZODU1\0"
//   8       2      version, always 1
//   10      1      kind byte (Kind, 1 to 5)
//   11      1      reserved, 0
//   12      2      key-id length, 1 to 64
//   14      8      body segment length = plain body + 16, 16 to 2^29
//   22      4      preview segment length = plain preview + 16, or 0 for none
//   26      12     body nonce (random)
//   38      12     preview nonce (random, also without a preview)
//   50      n      key id: ASCII letters, digits and "-"
//   then           body segment: AES-256-GCM ciphertext + 16-byte tag
//   then           preview segment (absent when its length is 0)
//
// Each segment authenticates the header exactly as stored followed by one part
// byte (1 body, 2 preview), so a changed header fails both segments and the
// segments cannot trade places.
//
//   auto keyring = Keyring::embedded();
//   auto sealed = seal(keyring, Kind::project, body, std::nullopt);
//   if (!sealed) return sealed.error();          // code: "documents.tooLarge", ...
//   auto opened = open(keyring, *sealed);        // kind, body, preview
//
// Every failure is an engine::Error whose `code` is the text that crosses to
// the page (the codes below). The module holds no state; calls may run on any
// number of threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document-codec/keyring.h"
#include "engine/result.h"

namespace document_codec {

using engine::Error;
using engine::Result;
using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

namespace codes {
inline constexpr const char* invalid = "documents.invalid";
inline constexpr const char* version = "documents.version";
inline constexpr const char* key = "documents.key";
inline constexpr const char* authentication = "documents.authentication";
inline constexpr const char* tooLarge = "documents.tooLarge";
inline constexpr const char* random = "documents.random";
inline constexpr const char* io = "documents.io";
}  // namespace codes

// What a container holds; the byte is stored in the header, the name is how
// commands spell it in JSON.
enum class Kind : std::uint8_t {
  project = 1,         // "project"
  stitch = 2,          // "stitch"
  projectSession = 3,  // "project-session"
  stitchSession = 4,   // "stitch-session"
  recent = 5,          // "recent"
};

std::string_view kind_name(Kind kind);
std::optional<Kind> kind_from_name(std::string_view name);

inline constexpr std::array<std::uint8_t, 8> kMagic = {'R', 'I', 'Z', 'O', 'D', 'U', '1', 0};
inline constexpr std::size_t kFixedHeaderBytes = 50;
inline constexpr std::size_t kMaxKeyIdBytes = 64;
inline constexpr std::size_t kMaxHeaderBytes = kFixedHeaderBytes + kMaxKeyIdBytes;  // 114
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::uint64_t kMaxBodySegment = std::uint64_t{1} << 29;
inline constexpr std::uint64_t kMaxPlainBody = kMaxBodySegment - kTagBytes;
inline constexpr std::uint32_t kMaxPlainPreview = 4u << 20;
inline constexpr std::uint32_t kMaxPreviewSegment = kMaxPlainPreview + kTagBytes;

// A parsed header. `bytes` is the header exactly as read: the associated data
// of both segments is built from it.
struct Header {
  std::uint16_t version = 0;
  Kind kind = Kind::project;
  std::string key_id;
  std::uint64_t body_length = 0;     // segment length, tag included
  std::uint32_t preview_length = 0;  // segment length, 0 for no preview
  std::array<std::uint8_t, kNonceBytes> body_nonce{};
  std::array<std::uint8_t, kNonceBytes> preview_nonce{};
  Bytes bytes;
  std::size_t length = 0;  // 50 + key-id length
};

struct Opened {
  Kind kind = Kind::project;
  Bytes body;
  // A preview segment of exactly 16 bytes opens to a present, empty preview;
  // a preview length of 0 to none.
  std::optional<Bytes> preview;
};

// Reserves `size` bytes of `buffer`; false when there is no memory for them.
// Large buffers are fresh mappings whose first touch costs one page fault per
// 4 KiB page, which dominates sealing, opening and receiving big documents;
// asking for transparent huge pages cuts the faults 512-fold. The advice is
// only a hint: a refusal changes nothing but the speed.
bool reserve_buffer(Bytes& buffer, std::size_t size);

// Seals `body` and the optional `preview` under the keyring's current key.
// Fails with "documents.tooLarge" (body above 2^29 - 16 bytes, preview above
// 4 MiB, or no memory for the result), "documents.random", "documents.key"
// (current id not held or not a valid id) or "documents.authentication".
// Makes exactly one allocation of the final size and encrypts in place.
Result<Bytes> seal(const Keyring& keyring, Kind kind, ByteView body, std::optional<ByteView> preview);

// The bytes a container sealed under the keyring's current key holds before
// its body segment.
std::size_t header_bytes(const Keyring& keyring);

// Seals a body where it lies, without a preview: `buffer` holds
// header_bytes(keyring) bytes of room, then the plain body, then kTagBytes of
// room, and becomes the container. A body received straight into such a
// buffer is sealed without a second copy of its size. Fails as `seal` does,
// or "documents.invalid" when the buffer has no room for header and tag.
Result<Bytes> seal_in_place(const Keyring& keyring, Kind kind, Bytes buffer);

// Opens a whole container. The bytes must be exactly header + segments.
Result<Opened> open(const Keyring& keyring, ByteView container);

// Reads and opens only the preview of a container file: the header (at most
// 114 bytes) and the preview segment, skipping the body with a seek, so a
// file whose body is damaged still shows its preview. Read and seek failures
// are "documents.io".
Result<std::optional<Bytes>> read_preview(const Keyring& keyring, std::istream& file);

// Parses the header at the start of `bytes` (more bytes may follow).
Result<Header> header(ByteView bytes);

// True when the bytes begin with the container magic; tells a sealed file
// from plain JSON.
bool is_protected(ByteView bytes);

// The associated data of a segment: the header bytes followed by `part`
// (1 body, 2 preview).
Bytes aad(ByteView header_bytes, std::uint8_t part);

}  // namespace document_codec

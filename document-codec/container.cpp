/*
 * Seals a body and an optional preview into one buffer with AES-256-GCM, and opens them again.
 * Both ways of sealing arrange header room, plain bytes and tag room, then share a routine that
 * fills in the header and encrypts in place. Opening parses and bounds the header first, compares
 * the total length with it, and only then decrypts. Reading just the preview follows the same path
 * but seeks past the body. Both directions feed the stored header bytes to the cipher, so these
 * must agree byte for byte.
 */
#include "document-codec/container.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace document_codec {
namespace {

constexpr std::uint8_t kBodyPart = 1;
constexpr std::uint8_t kPreviewPart = 2;

struct KindRow {
  Kind kind;
  std::string_view name;
};
constexpr KindRow kKinds[] = {
    {Kind::project, "project"},
    {Kind::stitch, "stitch"},
    {Kind::projectSession, "project-session"},
    {Kind::stitchSession, "stitch-session"},
    {Kind::recent, "recent"},
};

Error fail(const char* code, std::string detail) { return Error{code, std::move(detail)}; }

// Starts at the last byte, the most significant one, and shifts the others in below it: the bytes
// 72 00 with width 2 give 0x0072, which is 114.
std::uint64_t read_le(const std::uint8_t* p, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// Stores the lowest byte first; bits of the value above `width` bytes are dropped.
void write_le(std::uint8_t* p, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool valid_key_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxKeyIdBytes) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Runs AES-256-GCM over `data` in place. Encrypting writes the tag to `tag`;
// decrypting checks it. False on any failure, including a tag mismatch.
bool gcm_in_place(bool encrypt, const SecretKey& key, const std::uint8_t* nonce, ByteView aad_bytes, std::uint8_t* data,
                  std::size_t size, std::uint8_t* tag) {
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) return false;
  const int enc = encrypt ? 1 : 0;
  // Picks the cipher without key or nonce, because the nonce length has to be set before the nonce
  // itself is handed over two steps below.
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1) return false;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1) return false;
  if (EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce, enc) != 1) return false;
  int out = 0;
  // With a null output pointer the bytes are only authenticated, not encrypted.
  if (EVP_CipherUpdate(ctx.get(), nullptr, &out, aad_bytes.data(), static_cast<int>(aad_bytes.size())) != 1)
    return false;
  // The update length is an int; segments are at most 2^29 bytes, but walk in
  // chunks anyway so the limit is not an assumption of this function.
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  for (std::size_t done = 0; done < size;) {
    const std::size_t n = std::min(kChunk, size - done);
    if (EVP_CipherUpdate(ctx.get(), data + done, &out, data + done, static_cast<int>(n)) != 1) return false;
    done += n;
  }
  // Decryption needs the expected tag in place before the final call, which does the comparison.
  // Encryption can fetch its tag only after that call.
  if (!encrypt && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) != 1) return false;
  // GCM has no padding, so the final call adds no bytes; the block only gives it somewhere to
  // point.
  std::uint8_t final_block[16];
  if (EVP_CipherFinal_ex(ctx.get(), final_block, &out) != 1) return false;
  if (encrypt && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) != 1) return false;
  return true;
}

// Decrypts one segment (ciphertext followed by its tag) into plain bytes.
Result<Bytes> open_segment(const Keyring& keyring, const Header& head, ByteView segment, std::uint8_t part) {
  const SecretKey* key = keyring.find(head.key_id);
  if (key == nullptr) return fail(codes::key, "the keyring holds no key '" + head.key_id + "'");
  Bytes plain;
  // The segment must hold at least a tag, or this subtraction would wrap. header() ensures it by
  // rejecting a body length, or a nonzero preview length, below 16.
  if (!reserve_buffer(plain, segment.size() - kTagBytes)) return fail(codes::tooLarge, "no memory for the segment");
  plain.assign(segment.begin(), segment.end() - kTagBytes);
  std::uint8_t tag[kTagBytes];
  std::memcpy(tag, segment.data() + segment.size() - kTagBytes, kTagBytes);
  const std::uint8_t* nonce = part == kBodyPart ? head.body_nonce.data() : head.preview_nonce.data();
  // The bytes are decrypted before the tag is checked. On a mismatch the early return discards
  // `plain`, so unauthenticated content does not reach the caller.
  if (!gcm_in_place(false, *key, nonce, aad(head.bytes, part), plain.data(), plain.size(), tag)) {
    return fail(codes::authentication,
                std::string(part == kBodyPart ? "body" : "preview") + " segment failed authentication");
  }
  return plain;
}

// Opens the preview segment, which must be exactly the header's preview length.
Result<std::optional<Bytes>> open_preview(const Keyring& keyring, const Header& head, ByteView segment) {
  if (segment.size() != head.preview_length) return fail(codes::invalid, "preview segment of the wrong size");
  // No preview is a success that holds nothing, and it needs no key.
  if (head.preview_length == 0) return std::optional<Bytes>{};
  auto plain = open_segment(keyring, head, segment, kPreviewPart);
  if (!plain) return plain.error();
  return std::optional<Bytes>(std::move(*plain));
}

// A short read sets the stream's failure state, so a truncated file gives false rather than a
// partly filled buffer that looks complete.
bool read_exactly(std::istream& file, std::uint8_t* into, std::size_t count) {
  file.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count));
  return file.good() && static_cast<std::size_t>(file.gcount()) == count;
}

}  // namespace

bool reserve_buffer(Bytes& buffer, std::size_t size) {
  try {
    buffer.reserve(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  constexpr std::uintptr_t kPage = 4096;
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  // Any span of 4 MiB contains at least one whole, aligned 2 MiB page, wherever it starts; a
  // shorter one might not.
  if (size >= 2 * kHugePage) {
    // madvise wants a page-aligned start, so the start is rounded up and the end down, which also
    // keeps the advice inside the buffer. A buffer at 0x1010 is advised from 0x2000.
    const auto start = (reinterpret_cast<std::uintptr_t>(buffer.data()) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(buffer.data()) + size) & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
  return true;
}

std::string_view kind_name(Kind kind) {
  for (const auto& row : kKinds) {
    if (row.kind == kind) return row.name;
  }
  // A value outside the table yields an empty name.
  return {};
}

std::optional<Kind> kind_from_name(std::string_view name) {
  for (const auto& row : kKinds) {
    if (row.name == name) return row.kind;
  }
  return std::nullopt;
}

bool is_protected(ByteView bytes) {
  return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

Bytes aad(ByteView header_bytes, std::uint8_t part) {
  Bytes out(header_bytes.begin(), header_bytes.end());
  out.push_back(part);
  return out;
}

Result<Header> header(ByteView bytes) {
  // The size test covers every fixed field, so the reads at offsets up to 49 below need no checks
  // of their own.
  if (bytes.size() < kFixedHeaderBytes || !is_protected(bytes)) {
    return fail(codes::invalid, "not a sealed document");
  }
  const std::uint8_t* p = bytes.data();
  Header head;
  head.version = static_cast<std::uint16_t>(read_le(p + 8, 2));
  // Tested before the other fields, so a container of another version is reported as such and not
  // as malformed.
  if (head.version != 1) return fail(codes::version, "container version " + std::to_string(head.version));
  // Checked before the cast, so `kind` can only hold one of the named values.
  if (p[10] < 1 || p[10] > 5) return fail(codes::invalid, "unknown kind byte " + std::to_string(p[10]));
  head.kind = static_cast<Kind>(p[10]);
  if (p[11] != 0) return fail(codes::version, "reserved byte is not 0");
  const std::size_t key_id_length = read_le(p + 12, 2);
  // The key id has a variable length, so its end is checked against the input separately, before
  // it is copied.
  if (key_id_length == 0 || key_id_length > kMaxKeyIdBytes || bytes.size() < kFixedHeaderBytes + key_id_length) {
    return fail(codes::invalid, "bad key-id length");
  }
  head.body_length = read_le(p + 14, 8);
  head.preview_length = static_cast<std::uint32_t>(read_le(p + 22, 4));
  // These bounds are what later code relies on: open_segment subtracts the tag size from a
  // segment's length, and open() adds the lengths up.
  if (head.body_length < kTagBytes || head.body_length > kMaxBodySegment) {
    return fail(codes::tooLarge, "body length out of range");
  }
  // 0 means no preview, while 1 to 15 could not even hold a tag.
  if ((head.preview_length > 0 && head.preview_length < kTagBytes) || head.preview_length > kMaxPreviewSegment) {
    return fail(codes::tooLarge, "preview length out of range");
  }
  head.key_id.assign(reinterpret_cast<const char*>(p + kFixedHeaderBytes), key_id_length);
  // ASCII letters, digits and "-" are valid UTF-8 of their own, so one test
  // covers both rules.
  if (!valid_key_id(head.key_id)) return fail(codes::invalid, "key id holds a character other than A-Z a-z 0-9 -");
  std::copy_n(p + 26, kNonceBytes, head.body_nonce.begin());
  std::copy_n(p + 38, kNonceBytes, head.preview_nonce.begin());
  head.length = kFixedHeaderBytes + key_id_length;
  head.bytes.assign(p, p + head.length);
  return head;
}

namespace {

// Writes the header into the first bytes of `out` and encrypts in place the
// body segment after it and, when `preview_plain` is given, the preview
// segment after that; each segment ends in the room for its tag.
Result<Bytes> seal_segments(const Keyring& keyring, Kind kind, Bytes out, std::size_t body_plain,
                            std::optional<std::size_t> preview_plain) {
  // One draw supplies both nonces: the first 12 bytes for the body, the last 12 for the preview.
  // They are fresh on each call, because GCM loses its protection when a nonce repeats under the
  // same key.
  std::uint8_t nonces[2 * kNonceBytes];
  if (RAND_bytes(nonces, sizeof nonces) != 1) return fail(codes::random, "the random source failed");

  const std::string& key_id = keyring.current_id;
  const std::size_t header_length = header_bytes(keyring);
  const std::uint64_t body_segment = body_plain + kTagBytes;
  // An empty preview still gets a segment of 16 bytes, its tag; only a missing one is stored as 0.
  const std::uint32_t preview_segment = preview_plain ? static_cast<std::uint32_t>(*preview_plain + kTagBytes) : 0;
  std::uint8_t* p = out.data();
  std::copy(kMagic.begin(), kMagic.end(), p);
  write_le(p + 8, 1, 2);
  p[10] = static_cast<std::uint8_t>(kind);
  p[11] = 0;
  write_le(p + 12, key_id.size(), 2);
  write_le(p + 14, body_segment, 8);
  write_le(p + 22, preview_segment, 4);
  std::copy_n(nonces, sizeof nonces, p + 26);
  std::copy(key_id.begin(), key_id.end(), p + kFixedHeaderBytes);
  // Taken once all header fields are written, since this copy is what both segments authenticate.
  // A field changed after this point would make opening fail.
  const Bytes header_copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(header_length));

  // The id has already been written by now. That stays within the buffer even for an id refused
  // here, because the header room was sized from the same id.
  const SecretKey* key = valid_key_id(key_id) ? keyring.find(key_id) : nullptr;
  if (key == nullptr) return fail(codes::key, "the keyring holds no usable current key");

  // Encrypts `plain` bytes at `start` and puts the tag right behind them. With a 7-character key
  // id and a 100-byte body, the body lies at 57, its tag at 157 and the preview at 173.
  const auto seal_at = [&](std::size_t start, std::size_t plain, const std::uint8_t* nonce, std::uint8_t part) {
    std::uint8_t* segment = out.data() + start;
    return gcm_in_place(true, *key, nonce, aad(header_copy, part), segment, plain, segment + plain);
  };
  if (!seal_at(header_length, body_plain, nonces, kBodyPart)) {
    return fail(codes::authentication, "encrypting the body failed");
  }
  if (preview_plain && !seal_at(header_length + body_segment, *preview_plain, nonces + kNonceBytes, kPreviewPart)) {
    return fail(codes::authentication, "encrypting the preview failed");
  }
  return out;
}

}  // namespace

std::size_t header_bytes(const Keyring& keyring) { return kFixedHeaderBytes + keyring.current_id.size(); }

Result<Bytes> seal(const Keyring& keyring, Kind kind, ByteView body, std::optional<ByteView> preview) {
  // Both limits are checked before the sizes are added up, so the sum below stays small.
  if (body.size() > kMaxPlainBody) return fail(codes::tooLarge, "body above 2^29 - 16 bytes");
  if (preview && preview->size() > kMaxPlainPreview) return fail(codes::tooLarge, "preview above 4 MiB");
  const std::size_t header_length = header_bytes(keyring);
  const std::size_t preview_segment = preview ? preview->size() + kTagBytes : 0;
  Bytes out;
  // Reserving the full size up front means the inserts and resizes below never move the buffer.
  if (!reserve_buffer(out, header_length + body.size() + kTagBytes + preview_segment)) {
    return fail(codes::tooLarge, "no memory for the container");
  }
  out.resize(header_length);
  // Inserting copies the body straight into reserved memory; resizing first would fill that whole
  // range with zeros only to overwrite it.
  out.insert(out.end(), body.begin(), body.end());
  out.resize(out.size() + kTagBytes);
  if (preview) {
    out.insert(out.end(), preview->begin(), preview->end());
    out.resize(out.size() + kTagBytes);
  }
  return seal_segments(keyring, kind, std::move(out), body.size(),
                       preview ? std::optional<std::size_t>(preview->size()) : std::nullopt);
}

Result<Bytes> seal_in_place(const Keyring& keyring, Kind kind, Bytes buffer) {
  const std::size_t room = header_bytes(keyring) + kTagBytes;
  // Must precede the subtractions below, which would wrap on a smaller buffer. With a 7-character
  // key id the room is 57 + 16 = 73, so a buffer of 173 bytes carries a body of 100.
  if (buffer.size() < room) return fail(codes::invalid, "no room for the header and the tag");
  if (buffer.size() - room > kMaxPlainBody) return fail(codes::tooLarge, "body above 2^29 - 16 bytes");
  const std::size_t body = buffer.size() - room;
  return seal_segments(keyring, kind, std::move(buffer), body, std::nullopt);
}

Result<Opened> open(const Keyring& keyring, ByteView container) {
  auto head = header(container);
  if (!head) return head.error();
  // Header length is at most 114 and the segment lengths are bounded by
  // header(), so the sum cannot overflow 64 bits.
  const std::uint64_t total = head->length + head->body_length + head->preview_length;
  // The match is exact, so both missing and trailing bytes are refused before any decryption.
  if (total != container.size()) return fail(codes::invalid, "container length does not match its header");

  // The body comes first, and its failure ends the call without trying the preview.
  auto body = open_segment(keyring, *head, container.subspan(head->length, head->body_length), kBodyPart);
  if (!body) return body.error();
  auto preview = open_preview(keyring, *head, container.subspan(head->length + head->body_length));
  if (!preview) return preview.error();
  return Opened{head->kind, std::move(*body), std::move(*preview)};
}

Result<std::optional<Bytes>> read_preview(const Keyring& keyring, std::istream& file) {
  std::uint8_t head_bytes[kMaxHeaderBytes];
  // The stream must stand at its beginning: the header is read from the current position, while
  // the seeks below count from the start of the file.
  if (!read_exactly(file, head_bytes, kFixedHeaderBytes)) return fail(codes::io, "could not read the header");
  const std::size_t key_id_length = read_le(head_bytes + 12, 2);
  // Keeps the next read inside `head_bytes`, whose size allows for 64 id bytes. header() then
  // makes the full check, including the refusal of an empty id.
  if (key_id_length > kMaxKeyIdBytes) return fail(codes::invalid, "bad key-id length");
  if (!read_exactly(file, head_bytes + kFixedHeaderBytes, key_id_length)) {
    return fail(codes::io, "could not read the key id");
  }
  auto head = header(ByteView(head_bytes, kFixedHeaderBytes + key_id_length));
  if (!head) return head.error();

  file.seekg(0, std::ios::end);
  const std::streamoff file_length = file.tellg();
  if (!file || file_length < 0) return fail(codes::io, "could not seek to the end");
  // Compared before the preview buffer is allocated, so a truncated file is refused without
  // reading further.
  if (static_cast<std::uint64_t>(file_length) != head->length + head->body_length + head->preview_length) {
    return fail(codes::invalid, "file length does not match its header");
  }
  file.seekg(static_cast<std::streamoff>(head->length + head->body_length), std::ios::beg);
  if (!file) return fail(codes::io, "could not seek to the preview");
  // At most 4 MiB + 16 bytes, as header() has bounded the length. With length 0 nothing is read
  // and open_preview reports no preview.
  Bytes segment(head->preview_length);
  if (!segment.empty() && !read_exactly(file, segment.data(), segment.size())) {
    return fail(codes::io, "could not read the preview");
  }
  return open_preview(keyring, *head, segment);
}

}  // namespace document_codec

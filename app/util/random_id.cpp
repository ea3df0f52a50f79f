/*
 * Draws random bytes or hashes data through OpenSSL and turns the raw bytes into lower-case
 * hexadecimal with one shared helper. The two text checks are layered: the wider one strips braces
 * or a URN prefix and leaves the rest to the narrower one. The functions share no state, so calls
 * need no particular order.
 */
#include "app/util/random_id.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace util {
namespace {

std::string hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

}  // namespace

std::string random_uuid() {
  std::uint8_t b[16];
  // Without a working random source no identifier is safe to hand out; this
  // never happens on a running Linux system.
  if (RAND_bytes(b, sizeof b) != 1) std::abort();
  // The high half of byte 6 becomes 4, the version, and the top two bits of byte 8 become binary
  // 10, the variant. A drawn 0xFF turns into 0x4F in byte 6 and 0xBF in byte 8; the other 122 bits
  // stay random.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
  const std::string h = hex(b, sizeof b);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

bool is_uuid(std::string_view text) {
  if (text.size() == 32) return std::all_of(text.begin(), text.end(), is_hex_digit);
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 8+1+4 = 13, 18 and 23.
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? text[i] != '-' : !is_hex_digit(text[i])) return false;
  }
  return true;
}

bool is_uuid_text(std::string_view text) {
  constexpr std::string_view kUrn = "urn:uuid:";
  // Only the 36-character form may stand in braces: 32 digits in braces make 34 characters, which
  // is_uuid rejects by length.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') return is_uuid(text.substr(1, 36));
  // The length test (9 + 36 = 45) comes first, so the comparison cannot read past the end of a
  // short text.
  if (text.size() == kUrn.size() + 36 &&
      std::equal(kUrn.begin(), kUrn.end(), text.begin(), [](char a, char b) { return a == lower_ascii(b); })) {
    return is_uuid(text.substr(kUrn.size()));
  }
  return is_uuid(text);
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  std::uint8_t digest[32];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  return hex(digest, size);
}

std::optional<std::string> sha256_file_hex(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  DigestContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // A null context leaves ok false, which skips the loop but still reaches the close below.
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  std::vector<std::uint8_t> buffer(65536);
  while (ok) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    // A signal interrupted the read before it delivered anything, so the same read is tried again
    // and the digest is untouched.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    ok = EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n)) == 1;
  }
  ::close(fd);
  std::uint8_t digest[32];
  unsigned int size = 0;
  // Testing ok first keeps a null context away from the final call.
  if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return std::nullopt;
  return hex(digest, size);
}

}  // namespace util

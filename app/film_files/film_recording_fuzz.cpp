// Fuzzes a recording's bytes as the page streams them in: pieces of any
// content and size, in order or with one out of place, then finish and
// discard. A piece out of place changes nothing; finish answers a type only
// for bytes that are that type's file, with the length of all pieces
// accepted; discard leaves no folder behind.
//
// Input: byte 0 picks the file name (bit 0: .webm, else .mp4) and whether
// one piece is sent out of place (bit 1); then pieces, each a 2-byte
// little-endian length (at most 4,096) and that many bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/film_files/film_files.h"

namespace {

std::filesystem::path g_cache;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/film-recording-fuzz-XXXXXX";
  if (::mkdtemp(folder) == nullptr) std::abort();
  g_cache = folder;
  ::setenv("XDG_CACHE_HOME", folder, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string name = (data[0] & 1) ? "clip.webm" : "clip.mp4";
  const bool misplace = (data[0] & 2) != 0;
  auto id = film_files::begin(name);
  if (!id) __builtin_trap();

  std::vector<std::uint8_t> accepted;
  std::uint64_t sequence = 0;
  bool misplaced = false;
  for (std::size_t at = 1; at + 2 <= size;) {
    const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), 4096);
    at += 2;
    const std::span<const std::uint8_t> piece(data + at, std::min(length, size - at));
    at += piece.size();
    if (misplace && !misplaced && sequence > 0) {
      misplaced = true;
      if (film_files::append(*id, sequence + 1, piece)) __builtin_trap();
    }
    const auto appended = film_files::append(*id, sequence, piece);
    if (piece.empty()) {
      if (appended) __builtin_trap();
      continue;
    }
    if (!appended) __builtin_trap();
    accepted.insert(accepted.end(), piece.begin(), piece.end());
    ++sequence;
  }

  const auto finished = film_files::finish(*id);
  const bool mp4 = accepted.size() >= 8 && std::memcmp(accepted.data() + 4, "ftyp", 4) == 0;
  static constexpr std::uint8_t kEbml[] = {0x1a, 0x45, 0xdf, 0xa3};
  const bool webm = accepted.size() >= 4 && std::memcmp(accepted.data(), kEbml, 4) == 0;
  const bool valid = accepted.size() > 11 && ((name.ends_with(".mp4") && mp4) || (name.ends_with(".webm") && webm));
  if (finished.ok() != valid) __builtin_trap();
  if (finished && (finished->byte_length != accepted.size() ||
                   finished->mime != (mp4 && name.ends_with(".mp4") ? "video/mp4" : "video/webm"))) {
    __builtin_trap();
  }
  if (!finished && finished.error().code != (accepted.size() > 11 ? film_files::kInvalid : film_files::kEmpty))
    __builtin_trap();

  if (!film_files::discard(*id)) __builtin_trap();
  std::error_code ec;
  if (std::filesystem::exists(g_cache / "com.harlowen.tessaline" / film_files::kFolder / *id, ec)) __builtin_trap();
  return 0;
}

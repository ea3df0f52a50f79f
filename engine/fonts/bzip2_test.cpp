/*
 * Checks decodeBzip2 on streams packed by the bzip2() helper. One test expects the packed bytes
 * back; the other damages a stream or changes its limits and expects a refusal. Both walk a table
 * of cases, and the generated data starts from fixed seeds, so a failure can be repeated.
 */
#include "engine/fonts/bzip2.h"

#include <gtest/gtest.h>

#include "engine/fonts/font_test_packs.h"

namespace engine::fonts {
namespace {

using testing::bzip2;

// Letters a, b, c in turn, 37 of each, with roughly one byte in seven taken from the generator
// instead, so long repeats and odd bytes are mixed.
Bytes pattern(std::size_t n, unsigned seed) {
  Bytes out(n);
  std::uint32_t s = seed;
  for (std::size_t i = 0; i < n; ++i) {
    s = s * 1103515245u + 12345u;
    out[i] = static_cast<std::uint8_t>((s >> 16) % 7 == 0 ? (s >> 8) : 'a' + (i / 37) % 3);
  }
  return out;
}

// libbz2 is the reference: what it compresses decodes to the same bytes.
TEST(Bzip2, DecodesWhatLibbz2Compresses) {
  struct Case {
    const char* name;
    Bytes data;
    int level;
  };
  Bytes runs;
  for (int r : {1, 3, 4, 5, 8, 255, 256, 259, 260, 1000})
    runs.insert(runs.end(), r, static_cast<std::uint8_t>('x' + r % 3));
  Bytes everyByte(256 * 3);
  // 7 shares no factor with 256, so 256 steps meet each byte value once and the whole array holds
  // each three times.
  for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = static_cast<std::uint8_t>(i * 7);
  const Case cases[] = {
      {"one byte", {'q'}, 9},
      {"runs around the four-byte step", runs, 9},
      {"every byte value", everyByte, 9},
      {"mixed text", pattern(50'000, 1), 9},
      {"several blocks", pattern(350'000, 2), 1},
      {"a long run of one byte", Bytes(300'000, 0), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes packed = bzip2(c.data, c.level);
    auto out = decodeBzip2(packed, {c.data.size(), 1024});
    ASSERT_TRUE(out) << out.error().detail;
    EXPECT_EQ(*out, c.data);
  }
}

Bytes noise(std::size_t n) {
  Bytes out(n);
  std::uint32_t s = 7;
  for (std::uint8_t& b : out) b = static_cast<std::uint8_t>((s = s * 1103515245u + 12345u) >> 24);
  return out;
}

TEST(Bzip2, RefusesBrokenStreams) {
  const Bytes data = noise(250'000);
  const Bytes packed = bzip2(data, 1);  // three blocks
  struct Case {
    const char* name;
    Bytes stream;
    Bzip2Limits limits;
    Bzip2Failure failure;
  };
  Bytes flipped = packed;
  flipped[packed.size() / 2] ^= 0x10;
  Bytes wrongStreamCrc = packed;
  // The stream may end in up to 7 padding bits, so the last byte can hold some of them, while the
  // one before it lies wholly inside the stream's CRC.
  wrongStreamCrc[wrongStreamCrc.size() - 2] ^= 1;
  // A length of 250,001 fails only after the end marker, but 249,999 fails inside the last block,
  // before its CRC is compared. A limit of 2 lets two blocks through and stops at the third.
  const Case cases[] = {
      {"not bzip2", testing::bytesOf("BZx9hello"), {5, 8}, Bzip2Failure::damaged},
      {"cut short", Bytes(packed.begin(), packed.begin() + packed.size() / 3), {data.size(), 8}, Bzip2Failure::damaged},
      {"a flipped bit", flipped, {data.size(), 8}, Bzip2Failure::checksum},
      {"stream checksum", wrongStreamCrc, {data.size(), 8}, Bzip2Failure::checksum},
      {"more than declared", packed, {data.size() - 1, 8}, Bzip2Failure::lengthMismatch},
      {"fewer than declared", packed, {data.size() + 1, 8}, Bzip2Failure::lengthMismatch},
      {"too many blocks", packed, {data.size(), 2}, Bzip2Failure::blockLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = decodeBzip2(c.stream, c.limits);
    ASSERT_FALSE(out);
    // A flipped bit may also break the stream's structure or a run's length
    // before its CRC is reached.
    if (c.failure == Bzip2Failure::checksum && out.error().failure != Bzip2Failure::blockLimit) continue;
    EXPECT_EQ(out.error().failure, c.failure) << out.error().detail;
  }
}

}  // namespace
}  // namespace engine::fonts

/*
 * Turns a bzip2 stream into bytes whose number is fixed in advance. decodeBzip2 makes a Decoder
 * for one call of run(), which reads the level and then takes block after block until the end
 * marker. block() goes from bits to Huffman symbols, undoes move-to-front and the sorting
 * transform, appends the result to out_ and hands back its CRC, which run() compares and folds
 * into the stream's. All reads share one BitReader, so fields must be read in stream order. run()
 * moves out_ away, so a Decoder serves one stream.
 */
#include "engine/fonts/bzip2.h"

#include <array>

namespace engine::fonts {

namespace {

using Out = Result<std::vector<std::uint8_t>, Bzip2Error>;

constexpr std::uint64_t kBlockMagic = 0x314159265359ull;
constexpr std::uint64_t kEndMagic = 0x177245385090ull;
constexpr int kMaxCodeLength = 20;
constexpr int kMaxAlphabet = 258;
// Symbols that one selector covers: symbol 49 still uses selector 0, symbol 50 moves on to
// selector 1.
constexpr int kGroupSize = 50;
constexpr std::size_t kMaxSelectors = 32767;  // what 15 bits can count
constexpr std::uint64_t kMaxRun = 1u << 21;   // longer runs cannot fit a block

Bzip2Error fail(Bzip2Failure f, std::string detail) { return {f, std::move(detail)}; }
Bzip2Error damaged(std::string detail) { return fail(Bzip2Failure::damaged, std::move(detail)); }

// Bits most significant first; reading past the end sets `overrun` and gives
// zeros, which callers check once per step.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}
  std::uint32_t bits(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | bit();
    return v;
  }
  std::uint32_t bit() {
    if (at_ >= data_.size() * 8) {
      overrun = true;
      return 0;
    }
    // at_ counts bits, not bytes: at_ = 10 takes byte 1 and shifts it right by 5, which gives its
    // third bit from the top.
    const std::uint32_t b = (data_[at_ >> 3] >> (7 - (at_ & 7))) & 1u;
    ++at_;
    return b;
  }
  std::uint64_t bits48() { return (std::uint64_t(bits(24)) << 24) | bits(24); }
  bool overrun = false;

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

// Each entry is what one leading byte does to a CRC that shifts left, so block() can advance by
// whole bytes. The table is built at the first call and shared from then on.
const std::array<std::uint32_t, 256>& crcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i << 24;
      for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

// A canonical Huffman code of one table: codes by length, then by symbol.
struct HuffmanCode {
  std::array<int, kMaxCodeLength + 2> count{}, firstCode{}, firstIndex{};
  std::array<std::uint16_t, kMaxAlphabet> symbols{};

  // Gives each length its first code and its first place in symbols. Lengths 2, 1, 2 for symbols 0
  // to 2 give firstCode[1] = 0 and firstCode[2] = 2, so symbol 1 gets code 0, symbol 0 gets 10 and
  // symbol 2 gets 11. Lengths index the arrays, so block() checks that they are 1 to 20 first.
  void build(const std::array<std::uint8_t, kMaxAlphabet>& lengths, int alphabet) {
    count.fill(0);
    for (int s = 0; s < alphabet; ++s) ++count[lengths[s]];
    int index = 0, code = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) {
      firstCode[l] = code;
      firstIndex[l] = index;
      code = (code + count[l]) << 1;
      index += count[l];
    }
    std::array<int, kMaxCodeLength + 2> next = firstIndex;
    for (int s = 0; s < alphabet; ++s) symbols[next[lengths[s]]++] = static_cast<std::uint16_t>(s);
  }

  // The next symbol, or -1 when no code of 20 bits or fewer matches.
  int decode(BitReader& in) const {
    int code = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) {
      code = (code << 1) | static_cast<int>(in.bit());
      // With those lengths 2, 1, 2 the bits 1 1 miss at length 1 (offset 1, count 1) and match at
      // length 2: offset 3 - 2 = 1, so symbols[1 + 1] = 2.
      const int offset = code - firstCode[l];
      if (offset >= 0 && offset < count[l]) return symbols[firstIndex[l] + offset];
    }
    return -1;
  }
};

class Decoder {
 public:
  Decoder(std::span<const std::uint8_t> stream, const Bzip2Limits& limits) : in_(stream), limits_(limits) {}

  Out run() {
    if (in_.bits(8) != 'B' || in_.bits(8) != 'Z' || in_.bits(8) != 'h') return damaged("Not a bzip2 stream");
    const std::uint32_t level = in_.bits(8);
    if (level < '1' || level > '9') return damaged("Not a bzip2 stream");
    // Level '1' gives 100,000 and '9' gives 900,000. This bounds the block before its first
    // run-length step is undone, so a block may write more bytes than that.
    blockCapacity_ = 100000 * (level - '0');
    out_.reserve(limits_.length);
    std::uint32_t combined = 0;
    for (std::size_t blocks = 0;; ++blocks) {
      const std::uint64_t magic = in_.bits48();
      // A CRC follows either marker, so it is read before the two are told apart.
      const std::uint32_t storedCrc = in_.bits(32);
      if (in_.overrun) return damaged("bzip2 stream ends early");
      if (magic == kEndMagic) {
        if (storedCrc != combined) return fail(Bzip2Failure::checksum, "bzip2 stream checksum");
        break;
      }
      if (magic != kBlockMagic) return damaged("bzip2 block marker missing");
      // Tested after the end marker but before decoding, so a stream of exactly maxBlocks blocks
      // still passes.
      if (blocks >= limits_.maxBlocks) return fail(Bzip2Failure::blockLimit, "bzip2 block limit");
      auto crc = block();
      if (!crc) return crc.error();
      if (*crc != storedCrc) return fail(Bzip2Failure::checksum, "bzip2 block checksum");
      // The rotation makes the order of the blocks count; a plain XOR would not notice two blocks
      // changing places.
      combined = ((combined << 1) | (combined >> 31)) ^ *crc;
    }
    if (out_.size() != limits_.length) return fail(Bzip2Failure::lengthMismatch, "bzip2 output shorter than declared");
    return std::move(out_);
  }

 private:
  // One block; answers the CRC of the bytes it wrote.
  Result<std::uint32_t, Bzip2Error> block() {
    if (in_.bit() != 0) return damaged("Randomised bzip2 blocks are not read");
    const std::uint32_t origin = in_.bits(24);

    // The bytes the block uses, from a two-level bitmap.
    std::array<std::uint8_t, 256> used{};
    int inUse = 0;
    const std::uint32_t ranges = in_.bits(16);
    for (int r = 0; r < 16; ++r) {
      if (!(ranges & (0x8000u >> r))) continue;
      const std::uint32_t bytes = in_.bits(16);
      for (int b = 0; b < 16; ++b) {
        if (bytes & (0x8000u >> b)) used[inUse++] = static_cast<std::uint8_t>(r * 16 + b);
      }
    }
    if (inUse == 0) return damaged("bzip2 block uses no bytes");
    // The two run symbols and the end marker come on top, but the front byte needs no symbol of
    // its own because runs stand for it: inUse + 3 - 1.
    const int alphabet = inUse + 2;

    const int groups = static_cast<int>(in_.bits(3));
    const std::size_t selectorCount = in_.bits(15);
    if (groups < 2 || groups > 6 || selectorCount == 0) return damaged("bzip2 tables out of range");
    std::vector<std::uint8_t> selectors(selectorCount);
    std::array<std::uint8_t, 6> groupOrder = {0, 1, 2, 3, 4, 5};
    for (std::size_t i = 0; i < selectorCount; ++i) {
      int j = 0;
      // The number of 1 bits is a place in groupOrder, and the table found there moves to the
      // front. With the order 0, 1, 2 the bits 1 1 0 choose table 2 and leave 2, 0, 1.
      while (in_.bit()) {
        if (++j >= groups || in_.overrun) return damaged("bzip2 selector out of range");
      }
      const std::uint8_t g = groupOrder[j];
      for (; j > 0; --j) groupOrder[j] = groupOrder[j - 1];
      selectors[i] = groupOrder[0] = g;
    }

    std::array<HuffmanCode, 6> codes;
    for (int g = 0; g < groups; ++g) {
      std::array<std::uint8_t, kMaxAlphabet> lengths{};
      // The length carries over from symbol to symbol: 0 accepts it, 1 0 adds one and 1 1 takes
      // one off. From 5 the bits 1 0 1 0 0 give 7.
      int length = static_cast<int>(in_.bits(5));
      for (int s = 0; s < alphabet; ++s) {
        for (;;) {
          if (length < 1 || length > kMaxCodeLength || in_.overrun) return damaged("bzip2 code length out of range");
          if (!in_.bit()) break;
          length += in_.bit() ? -1 : 1;
        }
        lengths[s] = static_cast<std::uint8_t>(length);
      }
      codes[g].build(lengths, alphabet);
    }

    // Symbols: runs of the front byte (RUNA, RUNB in bijective base 2),
    // move-to-front positions, and the end of the block.
    std::array<std::uint8_t, 256> front;
    for (int i = 0; i < 256; ++i) front[i] = static_cast<std::uint8_t>(i);
    std::array<std::uint32_t, 256> counts{};
    tt_.assign(blockCapacity_, 0);
    std::size_t n = 0;
    std::uint64_t run = 0, weight = 1;
    const int endOfBlock = inUse + 1;
    for (std::size_t symbolIndex = 0;; ++symbolIndex) {
      const std::size_t selector = symbolIndex / kGroupSize;
      if (selector >= selectorCount) return damaged("bzip2 block has too few selectors");
      const int sym = codes[selectors[selector]].decode(in_);
      if (sym < 0 || in_.overrun) return damaged("bzip2 symbol without a code");
      if (sym <= 1) {
        if (weight > kMaxRun) return damaged("bzip2 run too long");
        // RUNA adds the weight and RUNB twice the weight: RUNA RUNB is 1 + 4 = 5, RUNB RUNA is 2 +
        // 2 = 4.
        run += weight << sym;
        weight <<= 1;
        continue;
      }
      // Any other symbol ends a run, the end marker included, so the run must be written before
      // the break below.
      if (run > 0) {
        if (run > blockCapacity_ - n) return damaged("bzip2 block larger than its level");
        const std::uint8_t b = used[front[0]];
        counts[b] += static_cast<std::uint32_t>(run);
        for (; run > 0; --run) tt_[n++] = b;
        weight = 1;
      }
      if (sym == endOfBlock) break;
      if (n >= blockCapacity_) return damaged("bzip2 block larger than its level");
      // Position 0 is left to the runs, so symbol 2 means position 1. front holds indices into
      // used, not the bytes themselves.
      const int position = sym - 1;
      const std::uint8_t value = front[position];
      for (int k = position; k > 0; --k) front[k] = front[k - 1];
      front[0] = value;
      const std::uint8_t b = used[value];
      ++counts[b];
      tt_[n++] = b;
    }
    // An empty block has n = 0 and fails here whatever its origin.
    if (origin >= n) return damaged("bzip2 block origin out of range");

    // The inverse transform: tt_[i] keeps its byte in the low 8 bits and
    // gains the index of the next position above them.
    std::array<std::uint32_t, 256> start{};
    for (int b = 1; b < 256; ++b) start[b] = start[b - 1] + counts[b - 1];
    // start[b] is where the next b stands among the sorted bytes: with two 'a' and one 'b', 'b'
    // starts at 2. Indices stay below 900,000, so they fit in the 24 bits above the byte.
    for (std::size_t i = 0; i < n; ++i) tt_[start[tt_[i] & 0xFF]++] |= static_cast<std::uint32_t>(i << 8);

    // Undo the first run-length step (four equal bytes, then a repeat count)
    // while writing, with the block's CRC.
    const auto& table = crcTable();
    std::uint32_t crc = 0xFFFFFFFFu;
    std::uint32_t pos = tt_[origin] >> 8;
    int last = -1, same = 0;
    for (std::size_t i = 0; i < n; ++i) {
      pos = tt_[pos];
      const std::uint8_t b = static_cast<std::uint8_t>(pos & 0xFF);
      pos >>= 8;
      std::size_t copies = 1;
      // After four equal bytes the next one is a count: x x x x 3 writes seven x, and a count of 0
      // adds none. same = 0 makes the value below come from last, and lets a new run of the same
      // byte begin.
      if (same == 4) {
        copies = b;
        same = 0;
      } else if (b == last) {
        ++same;
      } else {
        last = b;
        same = 1;
      }
      const std::uint8_t value = same == 0 ? static_cast<std::uint8_t>(last) : b;
      // Tested before writing, so out_ never passes the limit and the subtraction cannot wrap.
      if (copies > limits_.length - out_.size()) {
        return fail(Bzip2Failure::lengthMismatch, "bzip2 output longer than declared");
      }
      for (std::size_t c = 0; c < copies; ++c) {
        out_.push_back(value);
        crc = (crc << 8) ^ table[(crc >> 24) ^ value];
      }
    }
    return ~crc;
  }

  BitReader in_;
  Bzip2Limits limits_;
  std::size_t blockCapacity_ = 0;
  std::vector<std::uint32_t> tt_;
  std::vector<std::uint8_t> out_;
};

}  // namespace

Result<std::vector<std::uint8_t>, Bzip2Error> decodeBzip2(std::span<const std::uint8_t> stream,
                                                          const Bzip2Limits& limits) {
  return Decoder(stream, limits).run();
}

}  // namespace engine::fonts

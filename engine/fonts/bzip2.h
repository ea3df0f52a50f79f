// A bzip2 decoder (the format of bzip2 1.0: Huffman-coded move-to-front
// symbols over a Burrows-Wheeler transform, per-block and stream CRCs), for
// the glyph payload of BX font files.
//
// The output has a length known in advance: it is allocated once at that
// size, and a stream that would write one byte more stops at once. Blocks
// are counted against a limit, every block's CRC and the stream's combined
// CRC are checked. Blocks of the long-obsolete randomised form are refused.
//
//   auto out = decodeBzip2(stream, {.length = 4096, .maxBlocks = 1024});
//   if (!out) ...  // out.error().failure says which rule broke
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/result.h"

namespace engine::fonts {

struct Bzip2Limits {
  std::size_t length = 0;     // the exact number of bytes the stream must give
  std::size_t maxBlocks = 0;  // blocks the stream may hold
};

enum class Bzip2Failure {
  damaged,        // not a bzip2 stream, or one that breaks its format
  blockLimit,     // more blocks than allowed
  checksum,       // a block's or the stream's CRC differs
  lengthMismatch  // more or fewer bytes than the length given
};

struct Bzip2Error {
  Bzip2Failure failure;
  std::string detail;
};

// Decodes one stream from the start of `stream`; bytes after its end marker
// are ignored.
Result<std::vector<std::uint8_t>, Bzip2Error> decodeBzip2(std::span<const std::uint8_t> stream,
                                                          const Bzip2Limits& limits);

}  // namespace engine::fonts

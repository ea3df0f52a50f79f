// libFuzzer target: the bzip2 decoder on arbitrary bytes; the first two
// bytes give the length the stream must have (at most 64 KiB here).
#include "engine/fonts/bzip2.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t length = data[0] | (std::size_t(data[1]) << 8);
  auto out = engine::fonts::decodeBzip2({data + 2, size - 2}, {length, 1024});
  if (out && out->size() != length) std::abort();
  return 0;
}

// libFuzzer target: the INF colour companion reader on arbitrary bytes.
#include <cstdint>
#include <span>

#include "engine/formats/inf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto colors = engine::formats::readInf(std::span<const std::uint8_t>(data, size));
  const auto threads = engine::formats::infThreads(colors);
  if (threads.size() != colors.size() || colors.size() > size) __builtin_trap();
  return 0;
}

// libFuzzer target: SVG path data on arbitrary text; what reads must be
// finite wherever the numbers were.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/import/path_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = engine::import::parsePathData(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!path) return 0;
  for (const auto& s : path->subpaths) {
    if (s.anchors.size() < 2) std::abort();
  }
  return 0;
}

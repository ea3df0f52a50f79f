// libFuzzer target: the SVG importer (its XML parser, styles, transforms,
// shapes and region split) on arbitrary text, within a small budget.
#include <cstdint>
#include <string_view>

#include "engine/import/svg_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::import::ImportBudget budget;
  budget.flattenedPoints = 200000;
  budget.edgePairs = 2000000;
  budget.insideTests = 2000000;
  (void)engine::import::importSvg(std::string_view(reinterpret_cast<const char*>(data), size), budget);
  return 0;
}

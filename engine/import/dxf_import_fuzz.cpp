// libFuzzer target: the DXF reader and importer (bulges, arcs, ellipses,
// splines, hole merge) on arbitrary text, within a small budget.
#include <cstdint>
#include <string_view>

#include "engine/import/dxf_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::import::ImportBudget budget;
  budget.flattenedPoints = 200000;
  budget.insideTests = 2000000;
  budget.splineSamples = 100000;
  (void)engine::import::importDxf(std::string_view(reinterpret_cast<const char*>(data), size), budget);
  return 0;
}

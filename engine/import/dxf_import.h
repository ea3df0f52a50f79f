// DXF drawings as design objects: closed contours become fills, open ones
// running stitch, all in one palette entry "DXF". Units come from the
// header's $INSUNITS; y is negated (DXF y points up, design y down). A
// closed outline inside another of the same layer becomes its hole.
//
//   Result<ImportResult> r = importDxf(text);
#pragma once

#include <string_view>

#include "engine/import/import_result.h"

namespace engine::import {

// Fails with "dxf.invalid" ("DXF parse failed: ...", "empty DXF document",
// "no supported entities found") and "import.tooComplex" past the budget.
Result<ImportResult> importDxf(std::string_view text, ImportBudget budget = {});

inline constexpr const char* kDxfColorHex = "#1a1a1a";

}  // namespace engine::import

// SVG artwork as design objects: filled shapes become fills, stroked lines
// satin (wider than 0.4 mm) or running stitch, each colour a palette entry.
// The file is parsed by our own XML reader (no browser DOM); styles,
// transforms and document units are resolved here, and every problem with
// a single element becomes a warning while the element is left out.
//
//   Result<ImportResult> r = importSvg(text);
//   if (!r) fail(r.error().detail);   // "XML parse error at offset 3: ...", "Not an SVG document ..."
#pragma once

#include <string_view>

#include "engine/import/import_result.h"

namespace engine::import {

// Fails with "svg.invalid" on unreadable XML or a root other than <svg>,
// and "import.tooComplex" when the drawing exceeds the import's budget.
Result<ImportResult> importSvg(std::string_view text, ImportBudget budget = {});

// Above this stroke width (mm) a line becomes satin.
inline constexpr double kSatinMinWidthMm = 0.4;
// A filled shape splits into one object per region for 2 to this many regions.
inline constexpr std::size_t kMaxSplitRegions = 60;

}  // namespace engine::import

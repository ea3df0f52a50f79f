// Splitting a filled path of several closed outlines into its regions: each
// outer outline with the holes inside it, so that three letters in one path
// become three objects while a ring stays one object with its hole.
//
//   auto regions = splitRegions(path, 60, budget);
//   if (regions && regions->size() >= 2) ...   // one object per region
#pragma once

#include <cstddef>
#include <vector>

#include "engine/import/import_result.h"
#include "engine/model/path.h"

namespace engine::import {

// Edge pairs one split tests for crossings; past it the outlines count as crossing.
inline constexpr std::size_t kSplitEdgePairs = 500000;

// The regions in the order of their outer outlines, or an empty list when
// the path does not split: fewer than 2 sub-paths, an open one, one that
// flattens (at 0.2 mm) to fewer than 3 points, fewer than 2 outer outlines,
// crossing outlines, or more than maxRegions regions. An outline's depth is
// the number of others containing its first point; even depths are outer
// outlines, and each hole joins the smallest outer outline containing its
// first point (else the first one). Fails with "import.tooComplex" when the
// import's budget runs out.
Result<std::vector<model::Path>> splitRegions(const model::Path& path, std::size_t maxRegions, ImportBudget& budget);

}  // namespace engine::import

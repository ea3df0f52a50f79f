// The serpentine optimiser: a shape's rows grouped into sections and strung
// into as few runs as possible, sewn as serpentines with the travel between
// sections hidden inside the shape (under rows not sewn yet).
//
//   SerpentineInfo info;
//   std::vector<Line> runs = serpentineFill(rings, rows, {.startNear = needle, .info = &info});
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/stitch/fill/row_frame.h"

namespace engine::stitch::fill {

using geometry::Line;
using geometry::Point;
using geometry::Rings;

struct SerpentineInfo {
  int comps = 0;  // connected groups of sections
};

struct SerpentineOptions {
  std::optional<Point> startNear;
  std::optional<Point> endNear;
  SerpentineInfo* info = nullptr;
  // The component sewn first; out of range (or the end component while
  // there are others) gives no runs.
  std::optional<int> firstComp;
  // Order components by their first section's midpoint rather than by the
  // nearest end of any section.
  bool coarseOrder = false;
  // Keep the section nearest endNear for the very end of its component.
  bool reserveEnd = false;
  bool shortenTravel = true;
  // A way from a to b through areas later objects cover (in design
  // coordinates), tried when no way inside the shape reaches a section.
  std::function<std::optional<Line>(Point a, Point b)> corridor;
};

// Shapes with more sections than this give no runs.
inline constexpr std::size_t kMaxSerpentineSections = 4000;
// Candidates and staircases one step of the optimiser tries.
inline constexpr int kSectionCandidates = 6;
inline constexpr int kStaircaseCandidates = 24;
// Candidates tried with corridor travel, and the corridor routes one call may ask for.
inline constexpr int kCorridorCandidates = 3;
inline constexpr int kCorridorRoutes = 24;
// How often one call sews a section again another way to get unstuck;
// past it a stuck step starts a new run at once.
inline constexpr int kSectionRetryBudget = 64;

// The runs in design coordinates; no runs for a shape without rows.
std::vector<Line> serpentineFill(const Rings& rings, const FillRows& rows, const SerpentineOptions& o);

}  // namespace engine::stitch::fill

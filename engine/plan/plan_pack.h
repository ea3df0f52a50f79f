// The packed forms in which plans and point lists cross between the engine
// and the page: flat number arrays (moved, never copied, between worker and
// page) plus a small JSON record.
//
//   PackedPlan p = packPlan(plan);          // xy, commands, meta, owners
//   Result<StitchPlan> back = unpackPlan(p);
//   PackedPolylines lines = packPolylines({ring1, ring2});
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/geometry/point.h"
#include "engine/plan/stitch_plan.h"
#include "engine/result.h"

namespace engine::plan {

using json = nlohmann::json;

struct PackedPlan {
  std::vector<double> xy;              // x0, y0, x1, y1, ...
  std::vector<std::uint8_t> commands;  // the codes of Command
  json meta;                           // threadOrder, stopHints, stats, positionCompensation?, notices?
  std::vector<OwnerRange> owners;
};

// Point lists back to back: list i holds the points offsets[i] to
// offsets[i + 1] - 1 (offsets count points, not numbers).
struct PackedPolylines {
  std::vector<double> xy;
  std::vector<std::uint32_t> offsets{0};
};

PackedPlan packPlan(const StitchPlan& plan);
// Fails with "plan.invalid" on arrays of unequal length, an unknown command
// code or meta fields of the wrong type.
Result<StitchPlan> unpackPlan(const PackedPlan& packed);

// Every field of the plan except its stitches and owners, as the page keeps it.
json planMeta(const StitchPlan& plan);
json statsJson(const PlanStats& stats);
json ownersJson(const std::vector<OwnerRange>& owners);
Result<std::vector<OwnerRange>> ownersFromJson(const json& list, std::size_t stitchCount);

PackedPolylines packPolylines(const std::vector<std::vector<geometry::Point>>& lists);
// Fails with "polylines.invalid" unless offsets start at 0, never fall and end
// at the point count of xy.
Result<std::vector<std::vector<geometry::Point>>> unpackPolylines(const PackedPolylines& packed);

}  // namespace engine::plan

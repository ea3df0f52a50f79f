/*
 * Compiles one object apart from the rest of its design and measures the result. Extents pass
 * through a shared LRU cache that is filled only after a successful compile, so a failure is tried
 * again on the next call. Stitch counts are computed afresh each time.
 */
#include "engine/checks/footprints.h"

#include "engine/compile/design_compile.h"
#include "engine/compile/lru_cache.h"
#include "engine/compile/object_keys.h"
#include "engine/geometry/flatten.h"
#include "engine/geometry/number_text.h"

namespace engine::checks {

namespace {

constexpr std::size_t kFootprintsKept = 600;

// The object key with the three settings it leaves out: a footprint moves
// with the tie stitches and, for in-the-hoop objects, the trims.
std::string footprintKey(const model::DesignObject& o, const model::Snap& snap) {
  using num::numberToText;
  // The separators keep neighbouring numbers apart: without them 1 and 23 would read like 12 and
  // 3.
  return compile::objectKey(o, snap) + "\n" + o.mode + "|" + (o.visible ? "1" : "0") + "|" +
         numberToText(snap.trimThresholdMm) + "|" + numberToText(snap.tieStitchMm) + "|" +
         numberToText(snap.machineSpeedSpm);
}

compile::LruCache<geometry::Bounds>& footprints() {
  static compile::LruCache<geometry::Bounds> cache(kFootprintsKept);
  return cache;
}

}  // namespace

CalcResult<geometry::Bounds> footprintOf(const model::DesignObject& object, const model::Snap& snap) {
  const std::string key = footprintKey(object, snap);
  if (const geometry::Bounds* hit = footprints().get(key)) return *hit;
  geometry::Bounds extent;
  if (object.mode == "ith") {
    auto alone = compile::compileAlone(object, snap);
    if (!alone) return alone.error();
    for (const auto& line : *alone)
      for (const geometry::Point& p : line) extent.add(p);
  } else {
    auto plan = compile::compileDesign(compile::oneObjectDesign(object), {}, snap);
    if (!plan) return plan.error();
    // Only needle points widen the box; a jump's end could lie outside the sewn area.
    for (const plan::Stitch& s : plan->stitches)
      if (s.cmd == plan::Command::Stitch) extent.add(geometry::Point{s.x, s.y});
  }
  // Done before the put, so the fallback box is remembered too.
  if (extent.empty()) extent = geometry::pathBounds(object.path);
  footprints().put(key, extent, 0);
  return extent;
}

CalcResult<std::size_t> stitchCountOf(const model::DesignObject& object, const model::Snap& snap) {
  auto alone = compile::compileAlone(object, snap);
  if (!alone) return compile::toCalculationError(alone.error(), "counts", &object);
  // Runs of 3 and 5 points give 8, even where one starts on the other's last point.
  std::size_t points = 0;
  for (const auto& run : *alone) points += run.size();
  return points;
}

}  // namespace engine::checks

/*
 * Turns one design object into compile items: it gathers the planned start and end and the areas
 * later objects cover into a FillContext, gets runs from one of three sources, and wraps them as
 * plan items. When later objects overlap this one, travel is hidden beneath them twice: on each
 * candidate being scored, and on the final runs.
 */
#include "engine/stitch/fill/fill_items.h"

#include "engine/stitch/fill/cover_thin.h"
#include "engine/stitch/fill/fill.h"
#include "engine/stitch/fill/hidden_travel.h"
#include "engine/stitch/fill/rigid_copies.h"
#include "engine/stitch/fill/underlay.h"

namespace engine::stitch::fill {

compile::CalcResult<compile::Items> fillItems(const compile::ModeInput& in) {
  const model::DesignObject& o = in.object;
  FillContext ctx;
  ctx.maxSatinStitchMm = in.snap.maxSatinStitchMm;
  ctx.lockFirst = o.startLocked;
  // With a locked start the planned points are ignored, and trimMm keeps the context's default.
  if (!o.startLocked && in.planned) {
    ctx.startNear = in.planned->startNear;
    ctx.endNear = in.planned->endNear;
    ctx.trimMm = in.planned->trimMm.value_or(compile::kDefaultTrimMm);
  }
  const FillParams params = readFillParams(o.params);
  const ObjectList covers = overlappingCovers(o, in.laterObjects);
  const bool covered = !covers.empty();
  // Travel inside the fill may pass under the objects that cover it.
  ctx.corridors = coverCorridors(o, covers);
  if (params.underlay != "none" && !params.underlay.empty()) {
    ctx.underlayGuardCorridors = coverCorridors(o, covers, kGuardToleranceMm);
  }
  if (covered && !o.startLocked && in.planned) {
    // Candidates are judged by the trims left after their travel is hidden.
    const double trimMm = ctx.trimMm;
    // Uses the same hideTravel arguments as the final pass below, so candidates are compared by
    // the gaps that remain in the output. With trimMm 8, remaining gaps of 3, 9 and 12 mm score 2.
    // The captured references are to this call's locals and arguments, so the score must not
    // outlive it.
    ctx.score = [&o, &in, &params, trimMm](const std::vector<Line>& candidate) {
      const std::vector<Line> joined = hideTravel(candidate, o, in.laterObjects, params.maxStitchLenMm);
      double gaps = 0;
      for (std::size_t i = 1; i < joined.size(); ++i) {
        if (geometry::distance(joined[i - 1].back(), joined[i].front()) > trimMm) ++gaps;
      }
      return gaps;
    };
  }
  // A rigid pattern copy sews its part's runs, computed once, by its pose.
  auto rigid = rigidCopyRuns(o, in.snap.maxSatinStitchMm);
  // A rigid copy takes precedence over cover-thin, and its runs do not depend on ctx.
  auto runs = rigid              ? std::move(*rigid)
              : params.coverThin ? coverThinFill(o, in.laterObjects, ctx)
                                 : generateFill(o.path, params, ctx);
  if (!runs) {
    if (runs.error().code == "fill.unavailable") return compile::unavailable(runs.error().detail);
    return compile::fromError(runs.error());
  }
  if (covered) *runs = hideTravel(*runs, o, in.laterObjects, params.maxStitchLenMm);
  compile::Items items;
  for (Line& run : *runs) {
    // A run of fewer than two points has no stitch between points, so it makes no item.
    if (run.size() < 2) continue;
    items.push_back(compile::PlanItem::run(std::move(run)));
  }
  return items;
}

}  // namespace engine::stitch::fill

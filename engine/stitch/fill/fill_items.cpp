#include "engine/stitch/fill/fill_items.h"

#include "engine/stitch/fill/fill.h"

namespace engine::stitch::fill {

compile::CalcResult<compile::Items> fillItems(const compile::ModeInput& in) {
  const model::DesignObject& o = in.object;
  FillContext ctx;
  ctx.maxSatinStitchMm = in.snap.maxSatinStitchMm;
  ctx.lockFirst = o.startLocked;
  if (!o.startLocked && in.planned) {
    ctx.startNear = in.planned->startNear;
    ctx.endNear = in.planned->endNear;
    ctx.trimMm = in.planned->trimMm.value_or(compile::kDefaultTrimMm);
  }
  auto runs = generateFill(o.path, readFillParams(o.params), ctx);
  if (!runs) {
    if (runs.error().code == "fill.unavailable") return compile::unavailable(runs.error().detail);
    return compile::fromError(runs.error());
  }
  compile::Items items;
  for (Line& run : *runs) {
    if (run.size() < 2) continue;
    items.push_back(compile::PlanItem::run(std::move(run)));
  }
  return items;
}

}  // namespace engine::stitch::fill

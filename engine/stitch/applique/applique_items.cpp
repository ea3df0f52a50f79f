/*
 * Flattens the steps computed from an object's path and parameters into one list of stops and
 * runs, in sewing order, with the satin and running limits taken from the snapshot.
 */
#include "engine/stitch/applique/applique_items.h"

#include "engine/stitch/applique/applique.h"

namespace engine::stitch::applique {

compile::CalcResult<compile::Items> appliqueItems(const compile::ModeInput& in) {
  const model::DesignObject& o = in.object;
  const AppliqueSteps s =
      appliqueSteps(o.path, readAppliqueParams(o.params), in.snap.maxSatinStitchMm, in.snap.runningDynamicStrength);
  compile::Items items;
  for (const AppliqueStep& step : s.steps) {
    // Skipped before its stops are added, so a cover left empty by gaps asks for no pause.
    if (step.runs.empty()) continue;
    if (!step.hintKey.empty()) items.push_back(compile::PlanItem::stop(step.hintKey, nullptr, o.id));
    for (const Line& run : step.runs) {
      compile::PlanItem item = compile::PlanItem::run(run);
      item.appliquePhase = step.kind;
      items.push_back(std::move(item));
    }
    if (!step.stopAfterKey.empty()) items.push_back(compile::PlanItem::stop(step.stopAfterKey, nullptr, o.id));
  }
  return items;
}

}  // namespace engine::stitch::applique

/*
 * Turns an object's workflow into plan items in the order of its steps: an action becomes a stop,
 * and placement, fix and seam become runs. The first step that fails ends the whole list with its
 * error, so a caller never gets part of a workflow.
 */
#include "engine/ith/ith_items.h"

#include "engine/ith/ith_seam.h"

namespace engine::ith {

CalcResult<compile::Items> ithStepItems(const model::DesignObject& object, const IthParams& params, const Step& step) {
  compile::Items items;
  if (step.kind == "action") {
    items.push_back(
        compile::PlanItem::stop(step.messageKey.value_or("ith.action.custom"), actionParams(params, step), object.id));
    return items;
  }
  // Other kinds, motif among them, give an empty list and not an error.
  if (step.kind != "placement" && step.kind != "fix" && step.kind != "seam") return items;
  auto lines = ithStepLines(object.path, params, step.kind, step.useOpenings.value_or(true), object.id);
  if (!lines) return lines.error();
  for (geometry::Line& line : *lines) {
    compile::PlanItem run = compile::PlanItem::run(std::move(line));
    // Only the seam is forced to tie; every run is trimmed before and after, so separate lines of
    // one step are not joined by a thread.
    run.forceTie = step.kind == "seam";
    run.forceTrimBefore = true;
    run.trimBefore = true;
    run.trimAfter = "trim";
    items.push_back(std::move(run));
  }
  return items;
}

CalcResult<compile::Items> ithItems(const compile::ModeInput& in) {
  auto params = readIthParams(in.object.params);
  if (!params) return params.error();
  compile::Items items;
  for (const Step& step : params->steps) {
    auto stepItems = ithStepItems(in.object, *params, step);
    if (!stepItems) return stepItems.error();
    items.insert(items.end(), stepItems->begin(), stepItems->end());
  }
  return items;
}

}  // namespace engine::ith

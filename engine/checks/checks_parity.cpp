// Parity cases of the canvas's answers: the instance set of a project's
// objects and the thread heat of its compiled plan, to the last bit.
#include "engine/checks/instances.h"
#include "engine/checks/thread_heat.h"
#include "engine/compile/design_compile.h"
#include "engine/compile/job_dispatch.h"
#include "engine/parity/cases.h"

namespace engine::parity {

namespace {

json floatBits(const std::vector<float>& values) { return bits(std::vector<double>(values.begin(), values.end())); }

}  // namespace

json checksCanvasCase(const json& args) {
  if (!args.is_object() || !args.contains("project")) return {{"error", "args need a project"}};
  auto project = model::projectFromJson(args["project"]);
  if (!project) return {{"error", project.error().detail}};
  const model::Snap snap = model::defaultSnap();
  json out;
  auto set = checks::buildInstances(project->objects, snap, checks::paletteHexes(project->palette));
  if (!set) return {{"error", set.error().message}};
  json ranges = json::array();
  for (const checks::InstanceRange& r : set->ranges) ranges.push_back({r.objectId, r.start, r.count});
  out["instances"] = {{"segs", floatBits(set->segs)}, {"cols", floatBits(set->cols)},
                      {"depth", floatBits(set->depth)}, {"ranges", ranges}};
  auto plan = compile::compileDesign(*project, {}, snap);
  if (!plan) return {{"error", plan.error().message}};
  json heat = json::array();
  for (const checks::HeatCell& c : checks::planHeat(plan->stitches)) heat.push_back({c.key(), bits(c.density)});
  out["heat"] = std::move(heat);
  return out;
}

}  // namespace engine::parity

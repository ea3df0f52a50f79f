// Parity cases of the editor's cheaper answers: the instance set of a
// project's objects, the thread heat of its compiled plan, and the design
// checks with every object's footprint and stitch count, to the last bit.
#include "engine/checks/design_checks.h"
#include "engine/checks/footprints.h"
#include "engine/checks/instances.h"
#include "engine/checks/thread_heat.h"
#include "engine/compile/compile_corpus.h"
#include "engine/compile/design_compile.h"
#include "engine/compile/job_dispatch.h"
#include "engine/parity/cases.h"

#include <optional>

namespace engine::parity {

namespace {

// Widening a float to double is exact, so no bit of the value is lost on the way.
json floatBits(const std::vector<float>& values) { return bits(std::vector<double>(values.begin(), values.end())); }

// Floats are compared by their bits; the ranges are ids and whole numbers and go in as they are.
json instanceBits(const checks::InstanceSet& set) {
  json ranges = json::array();
  for (const checks::InstanceRange& r : set.ranges) ranges.push_back({r.objectId, r.start, r.count});
  return {{"segs", floatBits(set.segs)},
          {"cols", floatBits(set.cols)},
          {"depth", floatBits(set.depth)},
          {"ranges", ranges}};
}

// The case's project and settings: {project} with the default settings, or
// {name} of a compile corpus case with its own.
struct CaseProject {
  json project;
  model::Snap snap = model::defaultSnap();
};

// A given project wins over a name. Arguments that are no object, lack both fields or name an
// unknown corpus case give nullopt, which the caller turns into an error answer.
std::optional<CaseProject> caseProject(const json& args) {
  if (!args.is_object()) return std::nullopt;
  if (args.contains("project")) return CaseProject{args["project"]};
  if (!args.contains("name") || !args["name"].is_string()) return std::nullopt;
  for (const compile::CorpusCase& c : compile::compileCorpus()) {
    if (c.name != args["name"]) continue;
    // The reference keeps the chosen temporary alive; a payload without "snap" hands null to
    // snapFromJson.
    const json& snap = c.payload.contains("snap") ? c.payload["snap"] : json();
    return CaseProject{c.payload["project"], model::snapFromJson(snap)};
  }
  return std::nullopt;
}

}  // namespace

// Stops at the first failing step and answers its error alone, without the parts already built.
json checksCanvasCase(const json& args) {
  if (!args.is_object() || !args.contains("project")) return {{"error", "args need a project"}};
  auto project = model::projectFromJson(args["project"]);
  if (!project) return {{"error", project.error().detail}};
  const model::Snap snap = model::defaultSnap();
  json out;
  auto set = checks::buildInstances(project->objects, snap, checks::paletteHexes(project->palette));
  if (!set) return {{"error", set.error().message}};
  out["instances"] = instanceBits(*set);
  auto plan = compile::compileDesign(*project, {}, snap);
  if (!plan) return {{"error", plan.error().message}};
  json heat = json::array();
  // Cells are listed in the order planHeat returns them, so a change of order shows as a
  // difference too.
  for (const checks::HeatCell& c : checks::planHeat(plan->stitches)) heat.push_back({c.key(), bits(c.density)});
  out["heat"] = std::move(heat);
  return out;
}

// A failing check ends the case, whereas a failing footprint, count or instance set is recorded as
// its message in place of the value.
json checksDesignCase(const json& args) {
  auto c = caseProject(args);
  if (!c) return {{"error", "args need a project or a corpus case name"}};
  auto project = model::projectFromJson(c->project);
  if (!project) return {{"error", project.error().detail}};
  // A missing "badAngle" is passed as null, for which badAngleFromJson answers the default
  // setting. The lookup in args is fine here because caseProject has already refused arguments
  // that are no object.
  const checks::BadAngleSetting badAngle =
      checks::badAngleFromJson(args.contains("badAngle") ? args["badAngle"] : json());
  json out;
  // With no plan given, analyzeDesign compiles the project itself, with tie stitches.
  auto issues = checks::analyzeDesign(*project, badAngle, nullptr, c->snap);
  if (!issues) return {{"error", issues.error().message}};
  json list = json::array();
  for (const checks::Issue& i : *issues)
    list.push_back({i.objectId, i.severity, i.messageKey, i.messageParams, bits(i.at.x), bits(i.at.y)});
  out["issues"] = std::move(list);
  // Both lists take one entry per object, failures included, so entry i belongs to object i.
  json boxes = json::array(), counts = json::array();
  for (const model::DesignObject& o : project->objects) {
    auto box = checks::footprintOf(o, c->snap);
    auto n = checks::stitchCountOf(o, c->snap);
    boxes.push_back(box ? json{bits(box->minX), bits(box->minY), bits(box->maxX), bits(box->maxY)}
                        : json(box.error().message));
    counts.push_back(n ? json(*n) : json(n.error().message));
  }
  out["footprints"] = std::move(boxes);
  out["counts"] = std::move(counts);
  auto set = checks::buildInstances(project->objects, c->snap, checks::paletteHexes(project->palette));
  out["instances"] = set ? instanceBits(*set) : json(set.error().message);
  return out;
}

}  // namespace engine::parity

/*
 * Answers the checking and preview jobs that arrive as JSON: it reads the payload, calls the
 * matching check and turns the result back into JSON. The helpers at the top validate plans,
 * colours and indices, and report bad input as a calculation error of the validation stage. Errors
 * travel up through CalcResult, and a job stops at its first failure without a partial answer.
 * Jobs that return large number lists put them into the caller's FlatArrays and keep only what add
 * returns in the JSON.
 */
#include "engine/checks/check_jobs.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/checks/design_checks.h"
#include "engine/checks/footprints.h"
#include "engine/checks/instances.h"
#include "engine/checks/thread_heat.h"
#include "engine/stitch/satin/satin_free_ends.h"

namespace engine::checks {

namespace {

// Builds the error for a payload that can't be used. The stage is set here so that callers need to
// supply only the detail.
compile::CalculationError invalid(const std::string& detail) {
  compile::CalculationError e{"invalid job payload", detail, {}, "", {}};
  e.diagnostic.stage = "validation";
  return e;
}

// The payload's thread colours: `colors` {colorId: hex} and the entries of
// a `palette` list; entries without an id and a hex are skipped.
HexOf hexesOf(const json& payload) {
  // Colours are read before the palette and emplace doesn't replace an id already present, so an
  // entry in colors wins over a palette entry with the same id.
  HexOf hexOf;
  // Each key is tested with contains before it is read, because operator[] on a const json must
  // not be given a missing key.
  if (payload.contains("colors") && payload["colors"].is_object()) {
    for (const auto& [id, hex] : payload["colors"].items())
      if (hex.is_string()) hexOf.emplace(id, hex.get<std::string>());
  }
  if (!payload.contains("palette") || !payload["palette"].is_array()) return hexOf;
  for (const json& e : payload["palette"]) {
    if (e.is_object() && e.contains("id") && e["id"].is_string() && e.contains("hex") && e["hex"].is_string())
      hexOf.emplace(e["id"].get<std::string>(), e["hex"].get<std::string>());
  }
  return hexOf;
}

// A whole number from 0 to max: parsed JSON gives unsigned numbers, built JSON signed ones.
bool isIndex(const json& v, std::int64_t max) {
  // An unsigned number too big for 64 signed bits turns negative in the conversion and fails the
  // lower bound. With max = -1, as for an empty object list, nothing passes.
  return v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= max;
}

std::vector<double> widened(const std::vector<float>& values) { return {values.begin(), values.end()}; }

// Reads only the points and commands, so a plan without meta is enough for callers that need
// nothing more. Anything that isn't an object, including null, is refused.
CalcResult<std::vector<plan::Stitch>> stitchesOf(const json& plan) {
  if (!plan.is_object() || !plan.contains("xy") || !plan["xy"].is_array() || !plan.contains("commands") ||
      !plan["commands"].is_array())
    return invalid("the plan needs xy and commands lists");
  const json& xy = plan["xy"];
  const json& commands = plan["commands"];
  // Checked before the loop, which reads xy at 2 * i and 2 * i + 1: three commands need exactly
  // six numbers.
  if (xy.size() != commands.size() * 2) return invalid("the plan's xy list is not two numbers per command");
  std::vector<plan::Stitch> stitches(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const json& c = commands[i];
    // Command codes run from 0 to 5. The check has to come before the cast to plan::Command below.
    if (!xy[2 * i].is_number() || !xy[2 * i + 1].is_number() || !isIndex(c, 5))
      return invalid("the plan's command " + std::to_string(i) + " is not a point and a command code");
    stitches[i] = {xy[2 * i].get<double>(), xy[2 * i + 1].get<double>(), static_cast<plan::Command>(c.get<unsigned>())};
  }
  return stitches;
}

// A plan in plain lists {xy, commands, meta, owners}, as the page sends it
// inside a job's JSON text.
CalcResult<plan::StitchPlan> planOf(const json& j) {
  // The stitches are validated first and then packed again, so that unpackPlan builds the plan in
  // the same way as for one that arrived packed.
  auto stitches = stitchesOf(j);
  if (!stitches) return stitches.error();
  if (!j.contains("meta")) return invalid("the plan has no meta record");
  plan::PackedPlan packed;
  for (const plan::Stitch& s : *stitches) {
    packed.xy.insert(packed.xy.end(), {s.x, s.y});
    // Fits in a byte because stitchesOf accepts only the codes 0 to 5.
    packed.commands.push_back(static_cast<std::uint8_t>(s.cmd));
  }
  packed.meta = j["meta"];
  if (j.contains("owners") && !j["owners"].is_null()) {
    // The stitch count is passed along so the owners can be read against the stitches they belong
    // to. A null owners entry counts as none.
    auto owners = plan::ownersFromJson(j["owners"], stitches->size());
    if (!owners) return invalid(owners.error().detail);
    packed.owners = std::move(*owners);
  }
  auto unpacked = plan::unpackPlan(packed);
  if (!unpacked) return invalid(unpacked.error().detail);
  return std::move(*unpacked);
}

}  // namespace

CalcResult<json> analyzeJob(const json& payload, const model::Project& project, const model::Snap& snap) {
  // Holds the plan for the whole call, since analyzeDesign receives a pointer to it. Without a
  // plan in the payload, or with a null one, that pointer is null.
  std::optional<plan::StitchPlan> given;
  if (payload.contains("plan") && !payload["plan"].is_null()) {
    auto plan = planOf(payload["plan"]);
    if (!plan) return plan.error();
    given = std::move(*plan);
  }
  // A missing setting is passed on as JSON null, leaving badAngleFromJson to decide what that
  // means.
  const BadAngleSetting badAngle = badAngleFromJson(payload.contains("badAngle") ? payload["badAngle"] : json());
  auto issues = analyzeDesign(project, badAngle, given ? &*given : nullptr, snap);
  if (!issues) return issues.error();
  return json{{"value", issuesJson(*issues)}};
}

CalcResult<json> footprintsJob(const std::vector<model::DesignObject>& objects, const model::Snap& snap) {
  // Started as an array so that no objects give an empty list rather than null. Boxes are in
  // object order, one for each object.
  json boxes = json::array();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    auto box = footprintOf(objects[i], snap);
    // The error gets the object's index, so the caller can tell which one failed, and the boxes
    // collected so far are dropped.
    if (!box)
      return compile::withObjectIndex(compile::toCalculationError(box.error(), "footprints", &objects[i]), int(i));
    boxes.push_back({{"minX", box->minX}, {"minY", box->minY}, {"maxX", box->maxX}, {"maxY", box->maxY}});
  }
  return boxes;
}

CalcResult<json> countsJob(const std::vector<model::DesignObject>& objects, const model::Snap& snap) {
  json counts = json::array();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    auto n = stitchCountOf(objects[i], snap);
    // Unlike the footprint error, this one is passed on without conversion and only gains the
    // index.
    if (!n) return compile::withObjectIndex(n.error(), static_cast<int>(i));
    counts.push_back(*n);
  }
  return counts;
}

CalcResult<json> instancesJob(const json& payload, const std::vector<model::DesignObject>& objects,
                              const model::Snap& snap, FlatArrays& arrays) {
  auto set = buildInstances(objects, snap, hexesOf(payload));
  if (!set) return set.error();
  json ranges = json::array();
  // Each range becomes a three-element list of object id, start and count.
  for (const InstanceRange& r : set->ranges) ranges.push_back({r.objectId, r.start, r.count});
  // The braces are evaluated from left to right, so segs, cols and depth enter the flat arrays in
  // that order. They are widened to double first, which changes no value.
  return json{{"segs", arrays.add(widened(set->segs))},
              {"cols", arrays.add(widened(set->cols))},
              {"depth", arrays.add(widened(set->depth))},
              {"count", set->count},
              {"ranges", std::move(ranges)}};
}

CalcResult<json> instanceMissesJob(const json& payload, const std::vector<model::DesignObject>& objects,
                                   const model::Snap& snap, FlatArrays& arrays) {
  if (!payload.contains("missIdx") || !payload["missIdx"].is_array()) return invalid("the job has no miss list");
  const HexOf hexOf = hexesOf(payload);
  std::vector<const model::DesignObject*> all;
  for (const model::DesignObject& o : objects) all.push_back(&o);
  // Worked out once from all objects and shared by the misses, instead of being repeated for each
  // of them.
  const stitch::satin::SatinFreeEnds freeEnds = stitch::satin::satinFreeEnds(objects);
  json value = json::array(), hexes = json::array();
  for (const json& index : payload["missIdx"]) {
    // The highest valid index is size - 1. The check comes before the index is used to address
    // objects and the pointer list.
    if (!isIndex(index, static_cast<std::int64_t>(objects.size()) - 1)) return invalid("a miss index names no object");
    const std::size_t i = index.get<std::size_t>();
    // The objects that come after this one in the list: with five objects, miss 1 gets objects 2,
    // 3 and 4, and the last object gets none.
    std::vector<const model::DesignObject*> later(all.begin() + static_cast<long>(i) + 1, all.end());
    auto runs = previewRuns(objects[i], later, &freeEnds, snap, hexOf);
    if (!runs) return compile::withObjectIndex(runs.error(), static_cast<int>(i));
    std::vector<std::vector<Point>> lines;
    json runHexes = json::array();
    for (ColoredRun& r : *runs) {
      // Colours and lines are filled in step, so the colour at a position in hexes belongs to the
      // line at the same position in value.
      runHexes.push_back(r.hex);
      lines.push_back(std::move(r.points));
    }
    value.push_back(compile::packedPolylinesJson(lines, arrays));
    hexes.push_back(std::move(runHexes));
  }
  return json{{"value", std::move(value)}, {"hexes", std::move(hexes)}};
}

CalcResult<json> planHeatJob(const json& payload) {
  // A missing plan is replaced by null, which stitchesOf refuses, so the job fails with a
  // validation error.
  auto stitches = stitchesOf(payload.contains("plan") ? payload["plan"] : json());
  if (!stitches) return stitches.error();
  // Stays 0 when the payload has no threshold or one that isn't a number.
  double threshold = 0;
  if (payload.contains("threshold") && payload["threshold"].is_number()) threshold = payload["threshold"].get<double>();
  json cells = json::array();
  // Since cells is an array, the pair is added as a two-element list of key and density.
  for (const HeatCell& c : planHeat(*stitches, threshold)) cells.push_back({c.key(), c.density});
  return json{{"cells", std::move(cells)}};
}

}  // namespace engine::checks

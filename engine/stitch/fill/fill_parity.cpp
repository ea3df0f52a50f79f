// Parity cases of the fill generator: the runs of a path with its fill
// parameters and neighbours, and the plan of a project with fill objects.
#include "engine/compile/compile_corpus.h"
#include "engine/parity/cases.h"
#include "engine/stitch/fill/fill.h"

namespace engine::parity {

namespace {

// A missing or mistyped point gives nullopt, which leaves the hint unset in the context. Unlike
// pointOf in the params reader, this applies no range test.
std::optional<geometry::Point> pointArg(const json& args, const char* key) {
  if (!args.contains(key) || !args[key].is_object()) return std::nullopt;
  const json& p = args[key];
  if (!p.contains("x") || !p.contains("y") || !p["x"].is_number() || !p["y"].is_number()) return std::nullopt;
  return geometry::Point{p["x"].get<double>(), p["y"].get<double>()};
}

}  // namespace

// A failure comes back as an object with an error code and a success as an array of runs, so a
// caller can tell them apart by JSON type.
json fillRunsCase(const json& args) {
  if (!args.is_object() || !args.contains("path")) return {{"error", "args need a path"}};
  auto path = model::pathFromJson(args["path"]);
  if (!path) return {{"error", path.error().code}};
  const json params = args.contains("params") ? args["params"] : json::object();
  stitch::fill::FillContext ctx;
  ctx.startNear = pointArg(args, "startNear");
  ctx.endNear = pointArg(args, "endNear");
  // Mistyped values are passed over, which leaves the defaults of FillContext in force.
  if (args.contains("lockFirst") && args["lockFirst"].is_boolean()) ctx.lockFirst = args["lockFirst"].get<bool>();
  if (args.contains("maxSatinStitchMm") && args["maxSatinStitchMm"].is_number())
    ctx.maxSatinStitchMm = args["maxSatinStitchMm"].get<double>();
  auto runs = stitch::fill::generateFill(*path, stitch::fill::readFillParams(params), ctx);
  if (!runs) return {{"error", runs.error().code}};
  json out = json::array();
  for (const auto& run : *runs) {
    json pts = json::array();
    // The nesting is runs, then needle points, then x before y; the order is that of sewing.
    for (const auto& p : run) pts.push_back(json::array({bits(p.x), bits(p.y)}));
    out.push_back(std::move(pts));
  }
  return out;
}

// Options and snap are empty objects, so the project is the only input that varies between cases.
json fillPlanCase(const json& args) {
  if (!args.is_object() || !args.contains("project")) return {{"error", "args need a project"}};
  return compile::compiledPlanBits(
      {{"kind", "compile"}, {"project", args["project"]}, {"options", json::object()}, {"snap", json::object()}});
}

}  // namespace engine::parity

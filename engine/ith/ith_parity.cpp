// Parity cases of the in-the-hoop parameters: templates, automatic openings
// and carried points, answered as JSON text (a double's text is its shortest
// round-trip form, so equal texts are equal bits); and whole jobs of the
// protocol (the in-the-hoop kinds and compiles of articles), answered with
// their arrays in bit form.
#include "engine/compile/job_dispatch.h"
#include "engine/geometry/affine.h"
#include "engine/ith/ith_template.h"
#include "engine/ith/ith_transport.h"
#include "engine/parity/cases.h"

namespace engine::parity {

namespace {

json errorOf(const Error& e) { return {{"error", e.code}}; }

Result<model::Path> pathArg(const json& args, const char* key) {
  if (!args.is_object() || !args.contains(key)) return makeError("parity.args", std::string("args need ") + key);
  return model::pathFromJson(args[key]);
}

ith::Json paramsArg(const json& args) {
  return args.contains("params") ? ith::Json::parse(args["params"].dump()) : ith::Json();
}

}  // namespace

// args {path, kind}
json ithTemplateCase(const json& args) {
  auto path = pathArg(args, "path");
  if (!path) return errorOf(path.error());
  const std::string kind =
      args.contains("kind") && args["kind"].is_string() ? args["kind"].get<std::string>() : "turn-flat";
  auto t = ith::ithTemplate(*path, kind);
  if (!t) return errorOf(t.error());
  return t->dump();
}

// args {path, lengthMm}
json ithAutoOpeningsCase(const json& args) {
  auto path = pathArg(args, "path");
  if (!path) return errorOf(path.error());
  const double lengthMm =
      args.contains("lengthMm") && args["lengthMm"].is_number() ? args["lengthMm"].get<double>() : 30;
  return ith::autoOpenings(*path, lengthMm).dump();
}

// args {before, after, params, pointMap?}: with pointMap [a, b, c, d, e, f]
// the carried points are mapped by it as a caller's point map would,
// otherwise the engine finds the affine between the outlines.
json ithTransportCase(const json& args) {
  auto before = pathArg(args, "before");
  if (!before) return errorOf(before.error());
  auto after = pathArg(args, "after");
  if (!after) return errorOf(after.error());
  const ith::Json params = paramsArg(args);
  std::optional<std::vector<geometry::Point>> mapped;
  if (args.contains("pointMap") && args["pointMap"].is_array() && args["pointMap"].size() == 6) {
    geometry::Affine m{};
    for (std::size_t i = 0; i < 6; ++i) m[i] = args["pointMap"][i].is_number() ? args["pointMap"][i].get<double>() : 0;
    mapped = ith::ithCarriedPoints(*before, params);
    for (geometry::Point& p : *mapped) p = geometry::applyAffine(m, p);
  }
  auto moved = ith::transportIthParams(*before, *after, params, mapped);
  if (!moved) return errorOf(moved.error());
  return moved->has_value() ? json((*moved)->dump()) : json(nullptr);
}

// args: a job payload {kind, snap, ...}.
json ithJobCase(const json& args) {
  const compile::JobReply r = compile::dispatchJob(args);
  if (!r.ok) return {{"error", r.error}, {"diagnostic", r.diagnostic}};
  json arrays = json::array();
  for (const compile::FlatArray& a : r.arrays.all()) {
    if (a.type == compile::FlatArray::Type::Float64) {
      arrays.push_back(bits(a.f64));
    } else if (a.type == compile::FlatArray::Type::Uint8) {
      arrays.push_back(a.u8);
    } else {
      arrays.push_back(a.u32);
    }
  }
  return {{"result", r.result.dump()}, {"arrays", std::move(arrays)}};
}

}  // namespace engine::parity

// The in-the-hoop parameters for the page: workflow templates, automatic
// openings, carrying construction points to a new outline, and the motif
// assignment the compile refuses a design by. Paths arrive
// in the flat form of model/path.h, params as JSON text; answers are
// replies of engine/wasm/reply.h (web/engine/ith.ts unwraps them).
#include <emscripten/bind.h>

#include <string>

#include "engine/geometry/region.h"
#include "engine/ith/ith_motifs.h"
#include "engine/ith/ith_template.h"
#include "engine/ith/ith_transport.h"
#include "engine/wasm/reply.h"
#include "engine/wasm/typed_arrays.h"

namespace {

using emscripten::val;
using engine::ith::Json;
using engine::wasm::errorReply;
using engine::wasm::jsonValue;
using engine::wasm::okReply;
using engine::wasm::vectorFrom;

engine::Result<engine::model::Path> pathFrom(const val& flat) {
  return engine::model::pathFromFlat(vectorFrom<double>(flat));
}

engine::Result<Json> paramsFrom(const std::string& text) {
  Json params = Json::parse(text, nullptr, false);
  if (params.is_discarded()) return engine::makeError("model.json", "the params are not JSON text");
  return params;
}

val ithTemplate(const val& flatPath, const std::string& kind) {
  auto path = pathFrom(flatPath);
  if (!path) return errorReply(path.error());
  return engine::wasm::jsonReply(engine::ith::ithTemplate(*path, kind));
}

val autoOpenings(const val& flatPath, double lengthMm) {
  auto path = pathFrom(flatPath);
  if (!path) return errorReply(path.error());
  return okReply(jsonValue(engine::ith::autoOpenings(*path, lengthMm)));
}

// The params with their openings filled, or null when they stay as they are.
val withAutoOpenings(const val& flatPath, const std::string& paramsJson) {
  auto path = pathFrom(flatPath);
  if (!path) return errorReply(path.error());
  auto params = paramsFrom(paramsJson);
  if (!params) return errorReply(params.error());
  auto filled = engine::ith::withAutoOpenings(*path, *params);
  return okReply(jsonValue(filled ? *filled : Json(nullptr)));
}

// The carried points as one list of x, y pairs.
val ithCarriedPoints(const val& flatPath, const std::string& paramsJson) {
  auto path = pathFrom(flatPath);
  if (!path) return errorReply(path.error());
  auto params = paramsFrom(paramsJson);
  if (!params) return errorReply(params.error());
  Json xy = Json::array();
  for (const auto& p : engine::ith::ithCarriedPoints(*path, *params)) {
    xy.push_back(p.x);
    xy.push_back(p.y);
  }
  return okReply(jsonValue(xy));
}

// mappedXY: the images of the carried points as x, y pairs, or null for the
// affine between the outlines. The value is null when the params stay.
val transportIthParams(const val& flatBefore, const val& flatAfter, const std::string& paramsJson,
                       const val& mappedXY) {
  auto before = pathFrom(flatBefore);
  if (!before) return errorReply(before.error());
  auto after = pathFrom(flatAfter);
  if (!after) return errorReply(after.error());
  auto params = paramsFrom(paramsJson);
  if (!params) return errorReply(params.error());
  std::optional<std::vector<engine::geometry::Point>> mapped;
  if (!mappedXY.isNull() && !mappedXY.isUndefined()) {
    const std::vector<double> xy = vectorFrom<double>(mappedXY);
    if (xy.size() % 2 != 0) return errorReply(engine::makeError("ith.points", "mapped points come as x, y pairs"));
    mapped.emplace();
    for (std::size_t i = 0; i < xy.size(); i += 2) {
      mapped->push_back({xy[i], xy[i + 1]});
      if (!engine::geometry::inEngineRange(mapped->back())) {
        return errorReply(engine::makeError(
            "ith.points", std::string("a mapped point is not within ") + engine::geometry::kEngineRangeText));
      }
    }
  }
  auto moved = engine::ith::transportIthParams(*before, *after, *params, mapped);
  if (!moved) return errorReply(moved.error());
  return okReply(jsonValue(moved->has_value() ? **moved : Json(nullptr)));
}

// {owners: {motif id: in-the-hoop id}, issues: [{objectId, objectName,
// messageKey}], steps: {in-the-hoop id: [per step its objectIds, null for
// other kinds]}}: the assignment of a project's motifs, the steps listed
// for every in-the-hoop object so the page rewrites only what changed.
val assignIthMotifs(const std::string& projectJson) {
  const nlohmann::json j = nlohmann::json::parse(projectJson, nullptr, false);
  if (j.is_discarded()) return errorReply(engine::makeError("model.json", "the project is not JSON"));
  auto project = engine::model::projectFromJson(j);
  if (!project) return errorReply(project.error());
  const engine::ith::MotifAssignment a = engine::ith::assignMotifs(*project);
  nlohmann::json owners = nlohmann::json::object(), issues = nlohmann::json::array(), steps = nlohmann::json::object();
  for (const auto& [motif, owner] : a.owners) owners[motif] = owner;
  for (const engine::ith::IthIssue& i : a.issues) {
    issues.push_back({{"objectId", i.objectId}, {"objectName", i.objectName}, {"messageKey", i.messageKey}});
  }
  for (const engine::model::DesignObject& o : a.project.objects) {
    if (o.mode != "ith" || !o.params.contains("steps") || !o.params["steps"].is_array()) continue;
    nlohmann::json list = nlohmann::json::array();
    for (const nlohmann::json& step : o.params["steps"]) {
      const bool motif = step.is_object() && step.contains("kind") && step["kind"] == "motif";
      list.push_back(motif && step.contains("objectIds") ? step["objectIds"]
                                                         : nlohmann::json(motif ? nlohmann::json::array() : nullptr));
    }
    steps[o.id] = std::move(list);
  }
  return okReply(engine::wasm::jsonValue(nlohmann::json{{"owners", owners}, {"issues", issues}, {"steps", steps}}));
}

}  // namespace

EMSCRIPTEN_BINDINGS(ith) {
  emscripten::function("assignIthMotifs", &assignIthMotifs);
  emscripten::function("ithTemplate", &ithTemplate);
  emscripten::function("autoOpenings", &autoOpenings);
  emscripten::function("withAutoOpenings", &withAutoOpenings);
  emscripten::function("ithCarriedPoints", &ithCarriedPoints);
  emscripten::function("transportIthParams", &transportIthParams);
}

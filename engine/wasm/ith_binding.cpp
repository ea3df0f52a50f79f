// The in-the-hoop parameters for the page: workflow templates, automatic
// openings and carrying construction points to a new outline. Paths arrive
// in the flat form of model/path.h, params as JSON text; answers are
// replies of engine/wasm/reply.h (web/engine/ith.ts unwraps them).
#include <emscripten/bind.h>

#include <string>

#include "engine/geometry/region.h"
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

engine::Result<engine::model::Path> pathFrom(const val& flat) { return engine::model::pathFromFlat(vectorFrom<double>(flat)); }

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
val transportIthParams(const val& flatBefore, const val& flatAfter, const std::string& paramsJson, const val& mappedXY) {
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
        return errorReply(engine::makeError("ith.points", std::string("a mapped point is not within ") + engine::geometry::kEngineRangeText));
      }
    }
  }
  auto moved = engine::ith::transportIthParams(*before, *after, *params, mapped);
  if (!moved) return errorReply(moved.error());
  return okReply(jsonValue(moved->has_value() ? **moved : Json(nullptr)));
}

}  // namespace

EMSCRIPTEN_BINDINGS(ith) {
  emscripten::function("ithTemplate", &ithTemplate);
  emscripten::function("autoOpenings", &autoOpenings);
  emscripten::function("withAutoOpenings", &withAutoOpenings);
  emscripten::function("ithCarriedPoints", &ithCarriedPoints);
  emscripten::function("transportIthParams", &transportIthParams);
}

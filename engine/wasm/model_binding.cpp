// The model's record checks for the page (stitch-parameter normalisation,
// ITH, position compensation, width profiles, thread colours) and the satin
// width answers, over JSON text (web/document/params.ts wraps them); what
// can fail answers a reply of engine/wasm/reply.h.
#include <emscripten/bind.h>

#include <string>

#include "engine/model/model_checks.h"
#include "engine/model/satin_outline.h"
#include "engine/model/shapes.h"
#include "engine/plan/plan_pack.h"
#include "engine/wasm/reply.h"
#include "engine/wasm/typed_arrays.h"

namespace {

emscripten::val checkModelRecordJs(const std::string& check, const std::string& recordJson, const std::string& place) {
  return engine::wasm::jsonReply(engine::model::checkModelRecord(check, recordJson, place));
}

emscripten::val satinWidthQueryJs(const std::string& query, const std::string& argsJson) {
  return engine::wasm::jsonReply(engine::model::satinWidthQuery(query, argsJson));
}

// The outlines as packed polylines {xy, offsets}; `capAgrees(x, y, half)`
// decides "auto" caps (null or undefined: every cap drawn).
emscripten::val satinOutlineJs(const emscripten::val& pathFlat, const std::string& paramsJson,
                               const emscripten::val& capAgrees) {
  using emscripten::val;
  auto path = engine::model::pathFromFlat(engine::wasm::vectorFrom<double>(pathFlat));
  if (!path) return engine::wasm::errorReply(path.error());
  const nlohmann::json params = nlohmann::json::parse(paramsJson, nullptr, false);
  if (params.is_discarded())
    return engine::wasm::errorReply(engine::makeError("model.json", "the params are not JSON text"));
  engine::model::CapAgrees agrees;
  if (!capAgrees.isNull() && !capAgrees.isUndefined()) {
    agrees = [&](engine::model::Point end, double half) { return capAgrees(end.x, end.y, half).as<bool>(); };
  }
  const auto packed = engine::plan::packPolylines(engine::model::satinOutline(*path, params, agrees));
  val out = val::object();
  out.set("xy", engine::wasm::typedArrayOf(packed.xy));
  out.set("offsets", engine::wasm::typedArrayOf(packed.offsets));
  return engine::wasm::okReply(out);
}

// The outline as the flat path form of engine/model/path.h.
emscripten::val generateShapePathJs(const std::string& shape, double x, double y, double w, double h,
                                    const std::string& paramsJson) {
  const nlohmann::json params = nlohmann::json::parse(paramsJson, nullptr, false);
  const auto path =
      engine::model::generateShapePath(shape, {x, y, w, h}, params.is_discarded() ? nlohmann::json::object() : params);
  return engine::wasm::typedArrayOf(engine::model::pathToFlat(path));
}

emscripten::val trapezoidAngleRangeJs(double w, double h) {
  const auto range = engine::model::trapezoidAngleRange({0, 0, w, h});
  emscripten::val out = emscripten::val::object();
  out.set("min", range.min);
  out.set("max", range.max);
  return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(model) {
  emscripten::function("checkModelRecord", &checkModelRecordJs);
  emscripten::function("satinWidthQuery", &satinWidthQueryJs);
  emscripten::function("satinOutline", &satinOutlineJs);
  emscripten::function("generateShapePath", &generateShapePathJs);
  emscripten::function("trapezoidAngleRange", &trapezoidAngleRangeJs);
}

// Parity of the model's record checks and satin widths, answered as the
// texts of their answers, which must match to the byte natively and in
// WebAssembly (a double's text is its shortest round-trip form, so equal
// texts are equal bits). The checks run over their shared case table
// (engine/model/model_checks_cases.json).
#include "engine/model/model_checks.h"
#include "engine/model/satin_outline.h"
#include "engine/model/shapes.h"
#include "engine/parity/cases.h"

namespace engine::parity {

namespace {

const char* const kCases =
#include "engine/model/model_checks_cases.json.inc"
    ;

}  // namespace

json modelCheckTableCase(const json&) {
  const json cases = json::parse(kCases, nullptr, false);
  json out = json::array();
  for (const json& c : cases) {
    out.push_back(answerText(
        model::checkModelRecord(c["check"].get<std::string>(), c["input"].dump(), c["place"].get<std::string>())));
  }
  return out;
}

// args {query, args}: one satin width query.
json modelSatinWidthCase(const json& args) {
  if (!args.is_object() || !args.contains("query") || !args["query"].is_string() || !args.contains("args")) {
    return json{{"error", "args must be {query, args}"}};
  }
  return answerText(model::satinWidthQuery(args["query"].get<std::string>(), args["args"].dump()));
}

// args {path, params, agrees}: the satin outline, "auto" caps answered by
// `agrees` (absent: every cap drawn).
json modelSatinOutlineCase(const json& args) {
  if (!args.is_object() || !args.contains("path") || !args.contains("params"))
    return json{{"error", "args must be {path, params}"}};
  auto path = model::pathFromJson(args["path"]);
  if (!path) return json{{"error", path.error().code}};
  const bool agrees = !args.contains("agrees") || args["agrees"] == true;
  json out = json::array();
  for (const auto& ring : model::satinOutline(*path, args["params"], [&](model::Point, double) { return agrees; })) {
    json points = json::array();
    for (const auto& p : ring) points.push_back({p.x, p.y});
    out.push_back(std::move(points));
  }
  return out;
}

// args {shape, box: [x, y, w, h], params}: a shape's outline.
json modelShapePathCase(const json& args) {
  const bool shaped = args.is_object() && args.contains("shape") && args["shape"].is_string() && args.contains("box") &&
                      args["box"].is_array() && args["box"].size() == 4;
  if (!shaped) return json{{"error", "args must be {shape, box, params}"}};
  const json& b = args["box"];
  for (const json& v : b) {
    if (!v.is_number()) return json{{"error", "the box needs four numbers"}};
  }
  const model::ShapeBox box{b[0].get<double>(), b[1].get<double>(), b[2].get<double>(), b[3].get<double>()};
  return model::pathToJson(
      model::generateShapePath(args["shape"].get<std::string>(), box, args.value("params", json::object())));
}

}  // namespace engine::parity

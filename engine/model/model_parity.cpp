// Parity of the model's record checks and satin widths, answered as the
// engine's reply texts, which must match to the byte natively and in
// WebAssembly (a double's text is its shortest round-trip form, so equal
// texts are equal bits). The checks run over their shared case table
// (engine/model/model_checks_cases.json).
#include "engine/model/model_checks.h"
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
    out.push_back(model::checkModelRecord(c["check"].get<std::string>(), c["input"].dump(), c["place"].get<std::string>()));
  }
  return out;
}

// args {query, args}: one satin width query.
json modelSatinWidthCase(const json& args) {
  if (!args.is_object() || !args.contains("query") || !args["query"].is_string() || !args.contains("args")) {
    return json{{"error", "args must be {query, args}"}};
  }
  return model::satinWidthQuery(args["query"].get<std::string>(), args["args"].dump());
}

}  // namespace engine::parity

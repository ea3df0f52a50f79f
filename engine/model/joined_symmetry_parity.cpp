// Parity of joined symmetry: sector tests, clips and components answered as
// the texts of their answers, which must match to the byte natively and in
// WebAssembly (the project reader rebuilds stored joined symmetry and
// compares).
#include "engine/model/joined_symmetry_query.h"
#include "engine/parity/cases.h"

namespace engine::parity {

namespace {

const char* const kTransformCases =
#include "engine/model/symmetry_transforms_cases.json.inc"
    ;

}  // namespace

// args {query, args}: one joined symmetry query.
json joinedSymmetryCase(const json& args) {
  if (!args.is_object() || !args.contains("query") || !args["query"].is_string() || !args.contains("args")) {
    return json{{"error", "args must be {query, args}"}};
  }
  return answerText(model::joinedSymmetryQuery(args["query"].get<std::string>(), args["args"].dump()));
}

// The axis transforms of every case of the shared table
// (engine/model/symmetry_transforms_cases.json), bit for bit.
json symmetryTransformTableCase(const json&) {
  const json table = json::parse(kTransformCases);
  json out = json::array();
  for (const json& c : table["cases"]) {
    const auto answer = model::joinedSymmetryQuery("transforms", json{{"axis", c["axis"]}}.dump());
    if (!answer) {
      out.push_back({{"error", answer.error().detail}});
      continue;
    }
    json transforms = json::array();
    for (const json& m : *answer) transforms.push_back(bits(m.get<std::vector<double>>()));
    out.push_back(std::move(transforms));
  }
  return out;
}

}  // namespace engine::parity

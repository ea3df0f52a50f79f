// Parity cases of multi-hoop planning: any query answered as its JSON text,
// and a design split for export with every frame's compiled plan in bits, so
// the frames sew alike natively and in WebAssembly.
#include "engine/compile/compile_corpus.h"
#include "engine/multihoop/multihoop_query.h"
#include "engine/parity/cases.h"

namespace engine::parity {

namespace {

json failure(const compile::CalculationError& e) {
  return {{"error", e.message}, {"diagnostic", compile::diagnosticToJson(compile::diagnosticOf(e))}};
}

}  // namespace

// args {query, args}: one multi-hoop query.
json multiHoopQueryCase(const json& args) {
  if (!args.is_object() || !args.contains("query") || !args["query"].is_string() || !args.contains("args")) {
    return json{{"error", "args must be {query, args}"}};
  }
  const auto answer = multihoop::multiHoopQuery(args["query"].get<std::string>(), args["args"].dump());
  return answer ? json(answer->dump()) : failure(answer.error());
}

// args {project, settings, snap?}: the export's frame projects, each compiled
// as the export compiles it (tie stitches, the align stop after the first).
json multiHoopFramesCase(const json& args) {
  if (!args.is_object() || !args.contains("project")) return json{{"error", "args need a project"}};
  const json query = {{"project", args["project"]}, {"settings", args.value("settings", json::object())}};
  const auto list = multihoop::multiHoopQuery("frameProjects", query.dump());
  if (!list) return failure(list.error());
  json plans = json::array();
  const json& frames = (*list)["frames"];
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const json options = {{"tieStitches", true}, {"multiHoop", true}, {"stopAfterRegistration", k > 0}};
    plans.push_back(compile::compiledPlanBits({{"kind", "compile"},
                                               {"snap", args.value("snap", json::object())},
                                               {"project", frames[k]["project"]},
                                               {"options", options}}));
  }
  json cells = json::array();
  for (const json& f : frames) cells.push_back(f["cell"]);
  return {{"cells", cells.dump()}, {"plans", plans}};
}

}  // namespace engine::parity

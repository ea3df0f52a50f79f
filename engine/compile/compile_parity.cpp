// Parity cases of the design compile: a corpus project by name, or a
// project given in the case line.
#include "engine/compile/compile_corpus.h"
#include "engine/parity/cases.h"

namespace engine::parity {

json compileCorpusCase(const json& args) {
  if (args.is_object() && args.contains("project") && args["project"].is_object()) {
    const auto part = [&](const char* key) { return args.contains(key) ? args[key] : json::object(); };
    return compile::compiledPlanBits(
        {{"kind", "compile"}, {"project", args["project"]}, {"options", part("options")}, {"snap", part("snap")}});
  }
  if (!args.is_object() || !args.contains("name") || !args["name"].is_string()) return {{"error", "args need a name"}};
  for (const compile::CorpusCase& c : compile::compileCorpus()) {
    if (c.name == args["name"]) return compile::compiledPlanBits(c.payload);
  }
  return {{"error", "no corpus case of that name"}};
}

}  // namespace engine::parity

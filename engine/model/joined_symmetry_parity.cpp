// Parity of joined symmetry: sector tests, clips and components answered as
// the texts of their answers, which must match to the byte natively and in
// WebAssembly (the project reader rebuilds stored joined symmetry and
// compares).
#include "engine/model/joined_symmetry_query.h"
#include "engine/parity/cases.h"

namespace engine::parity {

// args {query, args}: one joined symmetry query.
json joinedSymmetryCase(const json& args) {
  if (!args.is_object() || !args.contains("query") || !args["query"].is_string() || !args.contains("args")) {
    return json{{"error", "args must be {query, args}"}};
  }
  return answerText(model::joinedSymmetryQuery(args["query"].get<std::string>(), args["args"].dump()));
}

}  // namespace engine::parity

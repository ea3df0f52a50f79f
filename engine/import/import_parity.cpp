// Parity cases of the drawing imports: the whole import result of an SVG
// or DXF text, whose every number must agree between the two builds.
#include "engine/import/dxf_import.h"
#include "engine/import/svg_import.h"
#include "engine/parity/cases.h"

namespace engine::parity {

namespace {

template <typename Import>
json importCase(const json& args, Import import) {
  if (!args.is_object() || !args.contains("text") || !args["text"].is_string())
    return {{"error", "args need a string text"}};
  const auto r = import(args["text"].get<std::string>(), import::ImportBudget{});
  if (!r) return answerText(Result<json>(r.error()));
  return answerText(Result<json>(import::importResultJson(*r)));
}

}  // namespace

json importSvgCase(const json& args) { return importCase(args, import::importSvg); }
json importDxfCase(const json& args) { return importCase(args, import::importDxf); }

}  // namespace engine::parity
